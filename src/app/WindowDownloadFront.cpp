// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowDownloadFront.h"

#include "app/GbkText.h"

namespace sorvane {

WindowDownloadFront::WindowDownloadFront()
    : m_queue(this, [this](std::vector<ItemRecord> items) { emit RowsRead(items); }) {}

void WindowDownloadFront::Status(const std::string& text) {
    m_queue.After([this, text] { emit StatusChanged(GbkToQString(text)); });
}

void WindowDownloadFront::PageBegun(int page, int itemsSoFar) {
    m_queue.After([this, page, itemsSoFar] { emit PageStarted(page, itemsSoFar); });
}

void WindowDownloadFront::ItemRead(const ItemRecord& item) { m_queue.Add(item); }

void WindowDownloadFront::ItemsRead(const std::vector<ItemRecord>& items) {
    m_queue.After([this, rows = items]() mutable { emit RowsRead(rows); });
}

void WindowDownloadFront::Message(const std::string& text) {
    m_queue.After([this, text] { emit Told(text); });
}

void WindowDownloadFront::DownloadEnded(const DownloadSummary& summary) {
    m_queue.After([this, summary] { emit Ended(summary); });
}

}  // namespace sorvane
