// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowDownloadFront.h"

#include "app/GbkText.h"

namespace sorvane {

WindowDownloadFront::WindowDownloadFront()
    : m_queue(this, [this](std::vector<ItemRecord> items) { emit RowsRead(items); }),
      m_pages(this, [this](std::vector<std::pair<int, int>> pages) {
          // A person reads the line: the latest page once a frame will do. A line per page
          // of a fast site, each laid out anew, cost the window more than the download.
          m_queue.Deliver();  // the rows read before it
          emit PageStarted(pages.back().first, pages.back().second);
      }) {}

void WindowDownloadFront::Then(std::function<void()> then) {
    m_queue.After([this, then = std::move(then)] {
        m_pages.Deliver();
        then();
    });
}

void WindowDownloadFront::Status(const std::string& text) {
    Then([this, text] { emit StatusChanged(GbkToQString(text)); });
}

void WindowDownloadFront::PageBegun(int page, int itemsSoFar) { m_pages.Add({page, itemsSoFar}); }

void WindowDownloadFront::ItemRead(const ItemRecord& item) { m_queue.Add(item); }

void WindowDownloadFront::ItemsRead(const std::vector<ItemRecord>& items) {
    // A page's rows join whatever waits for the next frame: a block per frame, not per page.
    m_queue.AddAll(items);
}

void WindowDownloadFront::Message(const std::string& text) {
    Then([this, text] { emit Told(text); });
}

void WindowDownloadFront::DownloadEnded(const DownloadSummary& summary) {
    Then([this, summary] { emit Ended(summary); });
}

}  // namespace sorvane
