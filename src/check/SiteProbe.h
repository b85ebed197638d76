// SPDX-License-Identifier: GPL-3.0-or-later
// One search for a text that no title holds: the site must answer it with its no-results
// text. Whatever else comes back shows, before any item is judged, that the search pages
// no longer look as the site file says.
#pragma once

#include <atomic>
#include <string>

#include "net/FetchTimeouts.h"

namespace sorvane {

enum class ProbeOutcome {
    Answered,      // a search page from the search host holding the no-results text
    Changed,       // a page came that holds neither it nor the verification text
    OffSite,       // the answer came from another host or scheme than the file's search host
    Verification,  // the site asks for a verification instead of answering
    Unreachable,   // no page: the host could not be reached or answered with an error
    Stopped,       // the run was stopped while the search was on its way
};

class SiteProbe {
public:
    // Letters only, long and unlikely: no title of any shop holds it.
    static constexpr const char* kText = "qzxvkjwpfyqzxv";

    // Searches kText; `page` receives what came back, `lastUrl` where it came from.
    static ProbeOutcome Run(const FetchTimeouts& timeouts, const std::atomic<bool>* running,
                            std::string* page = nullptr, std::string* lastUrl = nullptr);
};

}  // namespace sorvane
