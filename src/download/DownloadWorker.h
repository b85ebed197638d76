// SPDX-License-Identifier: GPL-3.0-or-later
// The download: signs a shopkeeper in, reads the on-sale list pages, and gives every item
// to the front and to the profile file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "download/DownloadFront.h"
#include "net/FetchTimeouts.h"

namespace sorvane {

// Where a download spent its time; filled only when a caller asks (benchmarks).
struct DownloadTimings {
    std::chrono::nanoseconds login{0};
    std::chrono::nanoseconds fetch{0};  // the list pages
    std::chrono::nanoseconds match{0};  // count and items cut out of the pages
    std::chrono::nanoseconds store{0};  // the profile file: loads and saves, on any thread
    std::uintmax_t bytesWritten = 0;    // by the profile saves
    int pages = 0;
    int items = 0;
};

struct DownloadOptions {
    std::string dataDir;  // holds profile/baobei.data
    FetchTimeouts timeouts;
    // However many pages a site claims to have, no more are read.
    int pageLimit = 1000;
    // Failed pages in a row after which the site is taken to be down.
    int failedPagesInARow = 3;
    DownloadTimings* timings = nullptr;
};

// Runs the whole download on the calling thread and tells `front` everything, the end
// last. `downloading` is the Cancel flag: once it reads false the download stops at the
// next check point, and a page on its way is abandoned.
DownloadSummary RunDownload(const std::string& name, const std::string& password,
                            DownloadFront& front, const std::atomic<bool>& downloading,
                            const DownloadOptions& options);

}  // namespace sorvane
