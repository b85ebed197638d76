// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SearchScanner.h"

#include <utility>

#include "common/ActiveSite.h"
#include "common/AtomicFileWriter.h"
#include "common/Gbk.h"
#include "net/HttpUrl.h"
#include "net/PageFetcher.h"
#include "net/VerificationPage.h"
#include "net/WireUrl.h"

namespace sorvane {

namespace {

std::string ResultLinkPrefix(const Site& site) {
    return site.Origin(SiteHost::Item) + "/item.htm?id=";
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A redirect may have carried the request off the search host, to a login page say.
bool OnSearchHost(const Site& site, const std::string& url) {
    HttpUrl parsed;
    return HttpUrl::Parse(url, parsed) && parsed.https == site.Tls(SiteHost::Search) &&
           parsed.Authority() == site.Host(SiteHost::Search);
}

}  // namespace

SearchScanner::SearchScanner(std::string dataDir, FetchTimeouts timeouts,
                             const std::atomic<bool>* running)
    : m_dataDir(std::move(dataDir)), m_timeouts(timeouts), m_running(running) {}

std::string SearchScanner::PageUrl(const std::string& name, int offset) {
    // The name is one query value: a raw '&' or '#' would search for another text.
    std::string url = ActiveSite::Get()->Origin(SiteHost::Search) +
                      "/search?q=" + WireUrl::EncodeQueryValue(name);
    if (offset > 0) url += "&s=" + std::to_string(offset);
    return url;
}

std::string SearchScanner::ItemPageUrl(const std::string& id) {
    return ResultLinkPrefix(*ActiveSite::Get()) + id;
}

bool SearchScanner::IsSearchAnswer(std::string_view page) {
    const std::shared_ptr<const Site> site = ActiveSite::Get();
    return gbk::Contains(page, ResultLinkPrefix(*site)) ||
           gbk::Contains(page, site->texts.noResults);
}

bool SearchScanner::FindId(std::string_view page, std::string_view id, int& position) {
    // An empty ID stands everywhere, so it proves nothing.
    if (id.empty()) return false;
    std::size_t at = gbk::Find(page, id);
    // A longer number that merely holds the ID is another item.
    while (at != gbk::npos) {
        const std::size_t end = at + id.size();
        const bool digitBefore = at > 0 && IsDigit(page[at - 1]);
        const bool digitAfter = end < page.size() && IsDigit(page[end]);
        if (!digitBefore && !digitAfter) break;
        at = gbk::Find(page, id, gbk::NextChar(page, at));
    }
    if (at == gbk::npos) return false;
    position = 0;
    const std::string prefix = ResultLinkPrefix(*ActiveSite::Get());
    for (std::size_t link = gbk::Find(page, prefix); link != gbk::npos && link < at;
         link = gbk::Find(page, prefix, link + prefix.size()))
        ++position;
    return true;
}

void SearchScanner::WriteMissRecord(const std::string& page) const {
    // Whole or not at all: two workers missing at once never interleave their pages.
    AtomicFileWriter writer(m_dataDir + kMissRecordName);
    if (writer.Open() && writer.Write(page.data(), page.size())) writer.Commit();
}

SearchResult SearchScanner::Scan(const std::string& name, const std::string& id) {
    const std::shared_ptr<const Site> site = ActiveSite::Get();
    SearchResult result;
    PageFetcher fetcher(m_timeouts, m_running);
    std::string page;
    for (int pageNumber = 1;; ++pageNumber) {
        page.clear();
        const bool arrived =
            fetcher.GetPage(PageUrl(name, (pageNumber - 1) * kResultsPerPage), page);
        if (!arrived) {
            if (fetcher.Stopped()) {
                result.outcome = SearchOutcome::Stopped;
            } else if (!OnSearchHost(*site, fetcher.LastUrl())) {
                // A redirect to another host that then failed is still a refusal, not a
                // network fault of ours.
                result.outcome = SearchOutcome::NotAnswer;
                result.failure = SearchFailure::Redirected;
            } else {
                result.outcome = SearchOutcome::Failed;
                result.status = fetcher.StatusCode();
                result.failure = fetcher.TooLarge()             ? SearchFailure::TooLarge
                                 : result.status == 0xFFFFFFFFu ? SearchFailure::NoConnection
                                 : result.status / 100 == 2     ? SearchFailure::BrokeOff
                                                                : SearchFailure::ServerError;
            }
            return result;
        }
        if (!OnSearchHost(*site, fetcher.LastUrl()) || !IsSearchAnswer(page)) {
            result.outcome = SearchOutcome::NotAnswer;
            result.failure = !OnSearchHost(*site, fetcher.LastUrl()) ? SearchFailure::Redirected
                             : IsVerificationPage(page)              ? SearchFailure::Verification
                                                                     : SearchFailure::NotSearchPage;
            // Kept, so that a page of no known shape is told from a refusal.
            if (OnSearchHost(*site, fetcher.LastUrl())) result.lastPage = std::move(page);
            return result;
        }
        result.searchedPages = pageNumber;
        if (FindId(page, id, result.position)) {
            result.outcome = SearchOutcome::Listed;
            result.page = pageNumber;
            return result;
        }
        // A site that shows its last page here may hold more results than it shows: the
        // end of what can be read is no proof of a miss.
        if (pageNumber >= kMaxPages) {
            result.outcome = SearchOutcome::BeyondDepth;
            return result;
        }
        if (!gbk::Contains(page, site->texts.nextPage)) {
            // The record is a help for the user only: failing to write it changes nothing.
            WriteMissRecord(page);
            result.outcome = SearchOutcome::NotListed;
            result.lastPage = std::move(page);
            return result;
        }
    }
}

}  // namespace sorvane
