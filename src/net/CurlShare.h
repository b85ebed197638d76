// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide cookie store: one libcurl share handle that every request joins, so the
// cookies a login reply sets reach every later request, from any fetcher on any thread.
#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace sorvane {

class CurlShare {
public:
    // The one instance; the first call also initialises libcurl for the process. Null only
    // when libcurl itself could not be set up.
    static CURLSH* Handle();

    CurlShare(const CurlShare&) = delete;
    CurlShare& operator=(const CurlShare&) = delete;

private:
    CurlShare();
    ~CurlShare();

    static void Lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void Unlock(CURL* handle, curl_lock_data data, void* self);

    CURLSH* m_share = nullptr;
    // One mutex per kind of shared data, as libcurl locks them independently.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

}  // namespace sorvane
