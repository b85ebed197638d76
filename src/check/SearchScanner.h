// SPDX-License-Identifier: GPL-3.0-or-later
// Does the marketplace search, asked for an item's own name, list the item's ID on any of
// its result pages?
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/FetchTimeouts.h"

namespace sorvane {

enum class SearchOutcome {
    Listed,       // the ID stands on a result page
    NotListed,    // the search answered to its last page (no next-page marker) without the ID
    BeyondDepth,  // the page cap came before the ID: the item may stand further on
    Failed,       // a page did not arrive, or the search never ended: no evidence either way
    NotAnswer,    // a page came that is no search answer (a verification page, a login wall,
                  // an error page served with 200, an empty reply, a redirect off the search host)
    Stopped,      // the run was stopped while a page was on its way
};

// Why a search brought no evidence (Failed, NotAnswer).
enum class SearchFailure {
    None,
    NoConnection,   // no answer at all: the server could not be reached, or said nothing
    BrokeOff,       // the answer began but did not come whole (cut off, or too slow)
    TooLarge,       // the answer passed the size any page may have
    ServerError,    // an error status (SearchResult::status)
    Verification,   // a verification page instead of results
    NotSearchPage,  // a page that is no search answer (a login wall, an error page with 200)
    Redirected,     // sent off the search host
};

struct SearchResult {
    SearchOutcome outcome = SearchOutcome::Failed;
    SearchFailure failure = SearchFailure::None;
    std::uint32_t status = 0;  // the error status of a ServerError
    int page = 0;              // where the ID was found, from 1
    int position = 0;       // its place among that page's result links, from 1; 0 when outside one
    int searchedPages = 0;  // result pages read as search answers
    std::string lastPage;   // the page text of a miss, or of a search-host page that is no answer
};

class SearchScanner {
public:
    // Sites show no more result pages than this, and a search still offering a next page
    // after this many is broken: the scan stops there.
    static constexpr int kMaxPages = 100;
    static constexpr int kResultsPerPage = 40;
    static constexpr const char* kMissRecordName = "noresult.txt";

    // `dataDir` receives the miss record noresult.txt (with trailing separator). `running`,
    // when given, is the run's flag: a page on its way when it goes down is abandoned.
    explicit SearchScanner(std::string dataDir, FetchTimeouts timeouts = {},
                           const std::atomic<bool>* running = nullptr);

    SearchResult Scan(const std::string& name, const std::string& id);
    // True only when the search does not list the item (a failure reads as false).
    bool IsItemMissing(const std::string& name, const std::string& id) {
        return Scan(name, id).outcome == SearchOutcome::NotListed;
    }

    // The search URL of one result page (offset 0 is the first page, which has no `s` key).
    static std::string PageUrl(const std::string& name, int offset);
    // The item's own page at the address a result link gives it.
    static std::string ItemPageUrl(const std::string& id);

    // A page from the search host is an answer when it says that nothing was found or
    // holds at least one result link; anything else proves nothing about the item.
    static bool IsSearchAnswer(std::string_view page);
    // Where `id` stands on `page` as a whole number (no digit right before or after):
    // false when it does not; `position` is the count of result links that start before
    // it (its own included), 0 when it stands before every one.
    static bool FindId(std::string_view page, std::string_view id, int& position);

private:
    void WriteMissRecord(const std::string& page) const;

    std::string m_dataDir;
    FetchTimeouts m_timeouts;
    const std::atomic<bool>* m_running;
};

}  // namespace sorvane
