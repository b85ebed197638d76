// The download worker: signs the selected shopkeeper in, reads the on-sale list pages, and
// gives every item to the item list and to the profile file.
#pragma once

#include "common/MainWindowApi.h"
#include "common/SorvaneApp.h"
#include "net/FetchTimeouts.h"

#include <chrono>
#include <string>

namespace sorvane {

struct DownloadOptions {
    std::string programDir;                        // holds the profile file
    std::chrono::milliseconds failWait{4000};      // login failure text stays this long
    std::chrono::milliseconds finishWait{3000};    // after the last page
    FetchTimeouts timeouts;
};

// The thread procedure (run detached by the Download button).
void DownloadWorker(MainWindowApi& window, CSorvaneApp& app, const DownloadOptions& options);

}  // namespace sorvane
