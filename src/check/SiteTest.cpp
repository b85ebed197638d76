// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SiteTest.h"

#include <memory>

#include "check/SearchScanner.h"
#include "check/SiteProbe.h"
#include "check/SiteTestTexts.h"
#include "common/ActiveSite.h"
#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "download/OnSalePage.h"
#include "net/LoginSeller.h"
#include "net/PageFetcher.h"

namespace sorvane {

namespace {

ShapeCheck Found(std::string shape, std::string line) {
    return ShapeCheck{std::move(shape), true, std::move(line)};
}

ShapeCheck Missing(std::string shape, std::string line) {
    return ShapeCheck{std::move(shape), false, std::move(line)};
}

// A link to exactly this item: the ID is not the start of a longer number.
bool HasLinkTo(std::string_view page, const std::string& link) {
    // Every occurrence is tried, and each new search resumes just past the previous match. With
    // the link ending in "id=12" and a page holding only "id=123", the byte after the match is
    // '3', so the match is rejected and the result is false.
    for (std::size_t at = gbk::Find(page, link); at != gbk::npos;
         at = gbk::Find(page, link, at + link.size())) {
        const std::size_t end = at + link.size();
        // A match that ends exactly at the end of the page counts as a link.
        if (end >= page.size() || page[end] < '0' || page[end] > '9') return true;
    }
    return false;
}

}  // namespace

// An empty list yields true.
bool SiteTest::AllFound(const std::vector<ShapeCheck>& checks) {
    for (const ShapeCheck& c : checks)
        if (!c.found) return false;
    return true;
}

// Every step runs even when an earlier one failed, and each path pushes exactly one entry per
// shape, six in all, in this order: login_ok, list_count, result link, no_results, next_page, item
// page.
std::vector<ShapeCheck> SiteTest::Run(const std::string& name, const std::string& password,
                                      ItemRecord item) {
    const std::shared_ptr<const Site> site = ActiveSite::Get();
    const SiteTexts& texts = site->texts;
    std::vector<ShapeCheck> checks;

    // The login outcome is kept because it later explains a missing list count.
    const LoginOutcome login = SignInSeller(name, password, m_timeouts);
    if (login == LoginOutcome::SignedIn) {
        checks.push_back(Found("login_ok", "login_ok found"));
    } else {
        // Any other failed outcome gets no cause, only the missing-text line.
        const std::string cause = login == LoginOutcome::Unreachable   ? TextLoginUnreachable()
                                  : login == LoginOutcome::ServerError ? TextLoginServerError()
                                                                       : std::string();
        checks.push_back(Missing("login_ok", TextLoginOkMissing(GbkToUtf8(texts.loginOk), cause)));
    }

    {
        const std::string url = site->Origin(SiteHost::Seller) + "/auction/goods/goods_on_sale.htm";
        PageFetcher fetcher(m_timeouts);
        std::string page;
        const bool arrived = fetcher.GetPage(url, page);
        OnSalePage list(*site);
        int total = 0;
        if (arrived && list.ReadCount(page, total)) {
            checks.push_back(Found("list_count", "list_count found: " + std::to_string(total)));
        } else {
            // The cause is chosen in priority order: an unreachable page first, then a failed
            // sign-in. It stays empty when the page arrived signed in but the count sentence could
            // not be read.
            const std::string cause = !arrived                          ? TextPageNotReached(url)
                                      : login != LoginOutcome::SignedIn ? TextNotSignedIn()
                                                                        : std::string();
            checks.push_back(
                Missing("list_count", TextListCountMissing(GbkToUtf8(texts.listCount), cause)));
        }
        // The first listed item replaces the item only when the caller gave none. This happens
        // whenever the page arrived, even if the count was not read.
        if (item.id.empty() && arrived) {
            const std::vector<ItemRecord> items = list.Items(page);
            if (!items.empty()) item = items.front();
        }
    }

    // This default stands when there is no item to search; it is pushed only after no_results.
    ShapeCheck nextPage = Missing("next_page", TextNoItemToTest("next_page"));
    if (item.id.empty()) {
        checks.push_back(Missing("result link", TextNoItemToTest("result link")));
    } else {
        const std::string link = site->Origin(SiteHost::Item) + "/item.htm?id=" + item.id;
        PageFetcher fetcher(m_timeouts);
        bool found = false, marker = false, firstHadMarker = false;
        std::string cause;
        // Page n is fetched at offset (n-1)*kResultsPerPage, so page 3 starts at
        // 2*kResultsPerPage. The loop ends when the link is found, a fetch fails, the page shows
        // no next-page text, or kMaxPages is reached.
        for (int n = 1; n <= kMaxPages && !found; ++n) {
            std::string page;
            const std::string url =
                SearchScanner::PageUrl(item.name, (n - 1) * SearchScanner::kResultsPerPage);
            if (!fetcher.GetPage(url, page)) {
                cause = TextPageNotReached(url);
                break;
            }
            found = HasLinkTo(page, link);
            const bool more = gbk::Contains(page, texts.nextPage);
            if (n == 1) firstHadMarker = more;
            marker = marker || more;
            // The cause is set from whichever page shows the verification text without the link,
            // so a later such page can replace an earlier cause.
            if (!found && gbk::Contains(page, texts.verification)) cause = TextVerificationAsked();
            if (!more) break;
        }
        // The next-page check counts as found when the next-page text was seen on any page. It
        // counts as not needed when the item was found and page 1 had no next-page text, which
        // means page 1 was the only page read. Otherwise it is missing.
        checks.push_back(found ? Found("result link", "result link found")
                               : Missing("result link",
                                         TextResultLinkMissing(GbkToUtf8(item.name), link, cause)));
        // Told after the no-results search, in the order the shapes are listed.
        nextPage = marker ? Found("next_page", "next_page seen")
                   : (found && !firstHadMarker)
                       ? Found("next_page", "next_page not needed")
                       : Missing("next_page", TextNextPageMissing(GbkToUtf8(texts.nextPage)));
    }

    {
        std::string page, lastUrl;
        // An empty cause is left for Changed, and for any outcome not named here.
        const ProbeOutcome probe = SiteProbe::Run(m_timeouts, nullptr, &page, &lastUrl);
        if (probe == ProbeOutcome::Answered) {
            checks.push_back(Found("no_results", "no_results found"));
        } else {
            const std::string cause =
                probe == ProbeOutcome::Verification ? TextVerificationAsked()
                : probe == ProbeOutcome::Unreachable
                    ? TextPageNotReached(SearchScanner::PageUrl(SiteProbe::kText, 0))
                : probe == ProbeOutcome::OffSite ? TextAnsweredElsewhere(lastUrl)
                                                 : std::string();
            checks.push_back(
                Missing("no_results", TextNoResultsMissing(GbkToUtf8(texts.noResults), cause)));
        }
    }
    // The next-page result waits until here so that it follows the no-results check.
    checks.push_back(std::move(nextPage));

    if (item.id.empty()) {
        checks.push_back(Missing("item page", TextNoItemToTest("item page")));
    } else {
        const std::string url = site->Origin(SiteHost::Item) + "/item.htm?id=" + item.id;
        PageFetcher fetcher(m_timeouts);
        std::string page;
        int unused = 0;
        // FindId runs only when the page arrived; the position it reports is not used, only
        // whether the id is present.
        const bool ok = fetcher.GetPage(url, page) && SearchScanner::FindId(page, item.id, unused);
        checks.push_back(ok ? Found("item page", "item page found")
                            : Missing("item page", TextItemPageMissing(url, item.id)));
    }
    return checks;
}

}  // namespace sorvane
