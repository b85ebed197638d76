// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/MissDiagnosis.h"

#include <memory>

#include "check/CheckTexts.h"
#include "check/SearchScanner.h"
#include "common/ActiveSite.h"
#include "common/Gbk.h"
#include "net/PageFetcher.h"
#include "profile/MarkupEscape.h"

namespace sorvane {

namespace {

bool AllDigits(std::string_view id) {
    if (id.empty()) return false;
    for (const char c : id)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

MissDiagnosis::MissDiagnosis(FetchTimeouts timeouts, const std::atomic<bool>* running)
    : m_timeouts(timeouts), m_running(running) {}

ItemPageReading MissDiagnosis::Read(const ItemRecord& item) const {
    ItemPageReading reading;
    // The ID goes into the address as it is: only a number can be trusted there.
    if (!AllDigits(item.id)) {
        reading.reason = TextItemPageUnreadable();
        return reading;
    }
    PageFetcher fetcher(m_timeouts, m_running);
    std::string page;
    if (!fetcher.GetPage(SearchScanner::ItemPageUrl(item.id), page)) {
        if (fetcher.Stopped()) {
            reading.stopped = true;
        } else if (fetcher.StatusCode() == 404 || fetcher.StatusCode() == 410) {
            reading.state = ItemPageState::Removed;
        } else {
            reading.reason = TextItemPageFailed(fetcher.StatusCode());
        }
        return reading;
    }
    reading.state = Classify(page, item);
    if (reading.state == ItemPageState::Unknown) reading.reason = TextItemPageUnreadable();
    return reading;
}

ItemPageState MissDiagnosis::Classify(std::string_view page, const ItemRecord& item) {
    // The site's sentences first: an item off the shelf still shows its title and ID.
    const std::shared_ptr<const Site> site = ActiveSite::Get();
    if (gbk::Contains(page, site->texts.itemDelisted)) return ItemPageState::Delisted;
    if (gbk::Contains(page, site->texts.itemRemoved)) return ItemPageState::Removed;
    int position = 0;
    if (item.id.empty() || !SearchScanner::FindId(page, item.id, position))
        return ItemPageState::Unknown;
    // A title that the page still holds, even inside a longer one, is what the search was
    // asked for: the item is on sale as stored.
    if (!item.name.empty() && (gbk::Contains(page, item.name) ||
                               gbk::Contains(MarkupEscape::UnescapeText(page), item.name)))
        return ItemPageState::OnSale;
    return ItemPageState::TitleChanged;
}

Verdict MissDiagnosis::VerdictOf(Verdict miss, ItemPageState state) {
    switch (state) {
        case ItemPageState::TitleChanged:
            return Verdict::TitleChanged;
        case ItemPageState::Delisted:
            return Verdict::Delisted;
        case ItemPageState::Removed:
            return Verdict::Removed;
        case ItemPageState::OnSale:
        case ItemPageState::Unknown:
            break;
    }
    return miss;
}

}  // namespace sorvane
