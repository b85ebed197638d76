#include "check/SearchScanner.h"

#include <utility>

#include "common/CodePageConverter.h"
#include "common/Config.h"
#include "common/Gbk.h"
#include "net/PageFetcher.h"
#include "net/WireUrl.h"
#include "profile/AtomicFileWriter.h"

namespace sorvane {

SearchScanner::SearchScanner(std::string programDir, FetchTimeouts timeouts)
    : m_programDir(std::move(programDir)), m_timeouts(timeouts) {}

std::string SearchScanner::PageUrl(const std::string& name, int offset) {
    // The name is one query value: a raw '&' or '#' would search for another text.
    std::string url = std::string("http://") + config::kSearchHost +
                      "/search?q=" + WireUrl::EncodeQueryValue(name);
    if (offset > 0) url += "&s=" + std::to_string(offset);
    return url;
}

void SearchScanner::WriteMissRecord(const std::string& page) const {
    // Whole or not at all: two workers missing at once never interleave their pages.
    AtomicFileWriter writer(m_programDir + kMissRecordName);
    if (writer.Open() && writer.Write(page.data(), page.size())) writer.Commit();
}

SearchOutcome SearchScanner::Scan(const std::string& name, const std::string& id) {
    static const std::string kNextPage = Utf8ToGbk("下一页");

    PageFetcher fetcher(m_timeouts);
    std::string page;
    if (!fetcher.GetPage(PageUrl(name, 0), page)) return SearchOutcome::Failed;
    for (int pageNumber = 1;; ++pageNumber) {
        if (gbk::Contains(page, id)) return SearchOutcome::Listed;
        if (!gbk::Contains(page, kNextPage)) {
            // The record is a help for the user only: failing to write it changes nothing.
            WriteMissRecord(page);
            return SearchOutcome::NotListed;
        }
        if (pageNumber >= kMaxPages) return SearchOutcome::Failed;
        page.clear();
        if (!fetcher.GetPage(PageUrl(name, pageNumber * kResultsPerPage), page))
            return SearchOutcome::Failed;
    }
}

}  // namespace sorvane
