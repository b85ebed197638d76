// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SiteProbe.h"

#include <memory>

#include "check/SearchScanner.h"
#include "common/ActiveSite.h"
#include "common/Gbk.h"
#include "net/HttpUrl.h"
#include "net/PageFetcher.h"

namespace sorvane {

// The active site is read once, so the host and text comparisons all use one snapshot. `page` and
// `lastUrl` are filled before any outcome is decided, even when no page arrived, so a caller can
// still show what came back.
ProbeOutcome SiteProbe::Run(const FetchTimeouts& timeouts, const std::atomic<bool>* running,
                            std::string* page, std::string* lastUrl) {
    const std::shared_ptr<const Site> site = ActiveSite::Get();
    PageFetcher fetcher(timeouts, running);
    std::string body;
    const bool arrived = fetcher.GetPage(SearchScanner::PageUrl(kText, 0), body);
    if (page != nullptr) *page = body;
    if (lastUrl != nullptr) *lastUrl = fetcher.LastUrl();
    // Stopped and Unreachable are told apart by the fetcher's own stop state, not by the body.
    if (!arrived) return fetcher.Stopped() ? ProbeOutcome::Stopped : ProbeOutcome::Unreachable;
    HttpUrl last;
    // Both the scheme and the authority must match the search host. A redirect to another host, or
    // from https to http, therefore counts as off-site.
    const bool onSearchHost = HttpUrl::Parse(fetcher.LastUrl(), last) &&
                              last.https == site->Tls(SiteHost::Search) &&
                              last.Authority() == site->Host(SiteHost::Search);
    // The verification text is checked before the host, so a verification page served from another
    // host still yields Verification rather than OffSite.
    if (gbk::Contains(body, site->texts.verification)) return ProbeOutcome::Verification;
    if (!onSearchHost) return ProbeOutcome::OffSite;
    return gbk::Contains(body, site->texts.noResults) ? ProbeOutcome::Answered
                                                      : ProbeOutcome::Changed;
}

}  // namespace sorvane
