// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowDownloadFront.h"

#include <QMetaObject>
#include <QTimer>

#include "app/GbkText.h"

namespace sorvane {

WindowDownloadFront::WindowDownloadFront()
    : m_queue(this, [this](std::vector<ItemRecord> items) { emit RowsRead(items); }) {}

void WindowDownloadFront::Then(std::function<void()> then) {
    m_queue.After([this, then = std::move(then)] {
        ShowPage();
        then();
    });
}

void WindowDownloadFront::ShowPage() {
    std::optional<std::pair<int, int>> page;
    {
        std::lock_guard<std::mutex> lock(m_pageLock);
        page.swap(m_page);
    }
    if (page) emit PageStarted(page->first, page->second);
}

void WindowDownloadFront::Status(const std::string& text) {
    Then([this, text] { emit StatusChanged(GbkToQString(text)); });
}

void WindowDownloadFront::PageBegun(int page, int itemsSoFar) {
    // A person reads the line: the latest page once a frame will do. A line per page of a
    // fast site, each laid out anew, cost the window more than the download itself.
    {
        std::lock_guard<std::mutex> lock(m_pageLock);
        const bool waiting = m_page.has_value();
        m_page.emplace(page, itemsSoFar);
        if (waiting) return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            QTimer::singleShot(FrameQueue<ItemRecord>::kFrameMs, this, [this] {
                m_queue.Deliver();
                ShowPage();
            });
        },
        Qt::QueuedConnection);
}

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
