// SPDX-License-Identifier: GPL-3.0-or-later
// One libcurl easy handle for one call, with the request header list it sends. Move-only;
// both are released when the holder goes.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

namespace sorvane {

class CurlEasy {
public:
    // A handle joined to the process-wide cookie store, speaking HTTP/1.0 over http:// and
    // https:// (certificates verified).
    // Check it with operator bool: setting up can fail.
    CurlEasy();
    ~CurlEasy();
    CurlEasy(CurlEasy&& other) noexcept;
    CurlEasy& operator=(CurlEasy&& other) noexcept;
    CurlEasy(const CurlEasy&) = delete;
    CurlEasy& operator=(const CurlEasy&) = delete;

    explicit operator bool() const { return m_handle != nullptr; }
    CURL* get() const { return m_handle; }

    // Sends exactly these header lines ("Name: value") in place of libcurl's own defaults.
    bool SetHeaders(const std::vector<std::string>& lines);

private:
    void Release();

    CURL* m_handle = nullptr;
    curl_slist* m_headers = nullptr;
};

}  // namespace sorvane
