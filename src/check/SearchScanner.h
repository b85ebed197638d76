// Does the marketplace search, asked for an item's own name, list the item's ID on any of
// its result pages?
#pragma once

#include <string>

#include "net/FetchTimeouts.h"

namespace sorvane {

enum class SearchOutcome {
    Listed,     // the ID stands on a result page
    NotListed,  // the last page (no next-page marker) came without the ID
    Failed,     // a page did not arrive, or the search never ended: no evidence either way
};

class SearchScanner {
public:
    // A search still offering a next page after this many is broken, not evidence.
    static constexpr int kMaxPages = 100;
    static constexpr int kResultsPerPage = 40;
    static constexpr const char* kMissRecordName = "noresult.txt";

    // `programDir` receives the miss record noresult.txt (with trailing separator).
    explicit SearchScanner(std::string programDir, FetchTimeouts timeouts = {});

    SearchOutcome Scan(const std::string& name, const std::string& id);
    // True only when the search does not list the item (a failure reads as false).
    bool IsItemMissing(std::string name, std::string id) {
        return Scan(name, id) == SearchOutcome::NotListed;
    }

    // The search URL of one result page (offset 0 is the first page, which has no `s` key).
    static std::string PageUrl(const std::string& name, int offset);

private:
    void WriteMissRecord(const std::string& page) const;

    std::string m_programDir;
    FetchTimeouts m_timeouts;
};

}  // namespace sorvane
