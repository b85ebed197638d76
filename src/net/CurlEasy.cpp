// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/CurlEasy.h"

#include <utility>

#include "net/CurlShare.h"

namespace sorvane {

CurlEasy::CurlEasy() {
    CURLSH* share = CurlShare::Handle();
    if (share == nullptr) return;
    m_handle = curl_easy_init();
    if (m_handle == nullptr) return;
    const bool ok =
        curl_easy_setopt(m_handle, CURLOPT_SHARE, share) == CURLE_OK &&
        // An empty cookie file switches the cookie engine on without touching the disk;
        // without it replies' cookies are not stored at all.
        curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, "") == CURLE_OK &&
        // Threads fetch at once; signals would hit whichever thread is running.
        curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(m_handle, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_0}) == CURLE_OK &&
        curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        curl_easy_setopt(m_handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK &&
        // Certificates are verified (libcurl's default, said here so that it stays so).
        curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        // Every request on a connection of its own, as HTTP/1.0 means: a connection kept
        // across the hops of a redirect chain can be one the server has already closed.
        curl_easy_setopt(m_handle, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK &&
        // Paths go on the wire as given: no folding of "/../" segments.
        curl_easy_setopt(m_handle, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK;
    if (!ok) Release();
}

CurlEasy::~CurlEasy() { Release(); }

CurlEasy::CurlEasy(CurlEasy&& other) noexcept
    : m_handle(std::exchange(other.m_handle, nullptr)),
      m_headers(std::exchange(other.m_headers, nullptr)) {}

CurlEasy& CurlEasy::operator=(CurlEasy&& other) noexcept {
    if (this != &other) {
        Release();
        m_handle = std::exchange(other.m_handle, nullptr);
        m_headers = std::exchange(other.m_headers, nullptr);
    }
    return *this;
}

bool CurlEasy::SetHeaders(const std::vector<std::string>& lines) {
    if (m_handle == nullptr) return false;
    curl_slist* list = nullptr;
    bool hasAccept = false;
    for (const std::string& line : lines) {
        if (line.size() >= 7 && curl_strnequal(line.c_str(), "Accept:", 7)) hasAccept = true;
        curl_slist* grown = curl_slist_append(list, line.c_str());
        if (grown == nullptr) {
            curl_slist_free_all(list);
            return false;
        }
        list = grown;
    }
    // "Accept:" with no value removes libcurl's default "Accept: */*".
    if (!hasAccept) {
        curl_slist* grown = curl_slist_append(list, "Accept:");
        if (grown == nullptr) {
            curl_slist_free_all(list);
            return false;
        }
        list = grown;
    }
    if (curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, list) != CURLE_OK) {
        curl_slist_free_all(list);
        return false;
    }
    curl_slist_free_all(m_headers);
    m_headers = list;
    return true;
}

void CurlEasy::Release() {
    if (m_handle != nullptr) curl_easy_cleanup(m_handle);
    curl_slist_free_all(m_headers);
    m_handle = nullptr;
    m_headers = nullptr;
}

}  // namespace sorvane
