// SPDX-License-Identifier: GPL-3.0-or-later
// A plain libcurl easy handle for the message channels, with the lists it sends and the
// error text it fills; everything is released with the holder. The marketplace's fetches
// use CurlEasy instead, with the cookie store these must never touch.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <string>

namespace sorvane {

class CurlHandle {
public:
    CurlHandle() : m_handle(curl_easy_init()) {
        m_error[0] = '\0';
        if (m_handle == nullptr) return;
        curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_error);
    }
    ~CurlHandle() {
        if (m_handle != nullptr) curl_easy_cleanup(m_handle);
        curl_slist_free_all(m_list);
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }
    CURL* get() const { return m_handle; }
    // A list kept as long as the handle (headers, recipients): one per handle.
    curl_slist* List(const std::string& line) {
        curl_slist* grown = curl_slist_append(m_list, line.c_str());
        if (grown != nullptr) m_list = grown;
        return m_list;
    }
    // The transfer is abandoned once `stop` is set: libcurl asks at least once a second,
    // even while the other side says nothing.
    void AbortOn(const std::atomic<bool>* stop) {
        if (m_handle == nullptr || stop == nullptr) return;
        curl_easy_setopt(m_handle, CURLOPT_XFERINFOFUNCTION, &AbortWhenStopped);
        curl_easy_setopt(m_handle, CURLOPT_XFERINFODATA, stop);
        curl_easy_setopt(m_handle, CURLOPT_NOPROGRESS, 0L);
    }
    // What went wrong with `code`: libcurl's detail when it gave one.
    std::string ErrorText(CURLcode code) const {
        return m_error[0] != '\0' ? std::string(m_error) : curl_easy_strerror(code);
    }

private:
    static int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
    }

    CURL* m_handle = nullptr;
    curl_slist* m_list = nullptr;
    char m_error[CURL_ERROR_SIZE];
};

}  // namespace sorvane
