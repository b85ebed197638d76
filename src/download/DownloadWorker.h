// The download worker: signs the selected shopkeeper in, reads the on-sale list pages, and
// gives every item to the item list and to the profile file.
#pragma once

#include <chrono>
#include <string>

#include "common/MainWindowApi.h"
#include "common/SorvaneApp.h"
#include "net/FetchTimeouts.h"

namespace sorvane {

// Where a download spent its time; filled only when a caller asks (benchmarks).
struct DownloadTimings {
    std::chrono::nanoseconds login{0};
    std::chrono::nanoseconds fetch{0};  // the list pages
    std::chrono::nanoseconds match{0};  // count and items cut out of the pages
    std::chrono::nanoseconds store{0};  // the profile file
    int pages = 0;
    int items = 0;
};

struct DownloadOptions {
    std::string programDir;                      // holds the profile file
    std::chrono::milliseconds failWait{4000};    // a failure text stays this long
    std::chrono::milliseconds finishWait{3000};  // after the last page
    FetchTimeouts timeouts;
    // However many pages a site claims to have, no more are read.
    int pageLimit = 1000;
    DownloadTimings* timings = nullptr;
};

// The thread procedure (run detached by the Download button).
void DownloadWorker(MainWindowApi& window, CSorvaneApp& app, const DownloadOptions& options);

}  // namespace sorvane
