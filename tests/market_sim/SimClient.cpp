// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimClient.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace sorvane::test {

namespace {

// Serves as both the body and the header callback for libcurl. It appends the size * n bytes to
// the std::string behind out. Returning the full count tells libcurl every byte was taken; a
// smaller return would abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// These deleters let unique_ptr free the easy handle and the header list on every return path.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Scans the raw block one CR LF line at a time and returns the first line whose name matches,
// ignoring case, with ':' right after it. Leading spaces of the value are dropped, so "set-cookie"
// finds "Set-Cookie: a=b" and returns "a=b". Status and blank lines fail the ':' test.
std::string SimResponse::Header(const std::string& name) const {
    std::size_t pos = 0;
    while (pos < headers.size()) {
        std::size_t end = headers.find("\r\n", pos);
        if (end == std::string::npos) end = headers.size();
        const std::string line = headers.substr(pos, end - pos);
        if (line.size() > name.size() && line[name.size()] == ':') {
            bool same = true;
            for (std::size_t i = 0; i < name.size() && same; ++i) {
                same = std::tolower(static_cast<unsigned char>(line[i])) ==
                       std::tolower(static_cast<unsigned char>(name[i]));
            }
            if (same) {
                std::size_t v = name.size() + 1;
                while (v < line.size() && line[v] == ' ') ++v;
                return line.substr(v);
            }
        }
        // When the last line has no CR LF, end is the block's size, so pos passes it and the loop
        // stops.
        pos = end + 2;
    }
    return {};
}

SimResponse Fetch(const MarketSimProcess& sim, const SimRequest& r) {
    SimResponse out;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::string url;
    // In proxy form the absolute URL goes through the simulator as an HTTP proxy. Otherwise the
    // simulator is called directly, an empty proxy string keeps libcurl from using a proxy, and
    // the Host header names the site.
    if (r.proxyForm) {
        url = "http://" + r.host + r.pathAndQuery;
        curl_easy_setopt(curl.get(), CURLOPT_PROXY, sim.url().c_str());
    } else {
        url = sim.url() + r.pathAndQuery;
        curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
        // curl_slist_append may return a new head, so ownership is released and taken back around
        // each append.
        headers.reset(curl_slist_append(headers.release(), ("Host: " + r.host).c_str()));
    }
    for (const auto& h : r.headers) {
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    }
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // The list must stay alive until curl_easy_perform returns; the unique_ptr keeps it until the
    // end of the function.
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, Append);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &out.headers);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, r.timeoutMs);
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 20L);
    // Reading and writing the same file is what carries cookies from one Fetch to the next.
    if (!r.cookieJar.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_COOKIEFILE, r.cookieJar.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_COOKIEJAR, r.cookieJar.c_str());
    }
    // An empty body means GET. The explicit size sends the body's bytes as they are, without
    // relying on a terminating NUL.
    if (!r.postBody.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, r.postBody.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(r.postBody.size()));
    }
    // The status is read even after a transport error and stays 0 when no response arrived. With
    // redirects followed, it is the code of the last response.
    out.transferOk = curl_easy_perform(curl.get()) == CURLE_OK;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &out.status);
    return out;
}

// The search restarts after the whole needle, so "aa" counts once in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t p = text.find(needle); p != std::string::npos;
         p = text.find(needle, p + needle.size())) {
        ++n;
    }
    return n;
}

}  // namespace sorvane::test
