// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the front of one download: the worker's calls become signals on the UI
// thread. Items come in blocks (what came within a frame), and the page line once a frame
// at most, before anything told after them; no call waits for the UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "app/FrameQueue.h"
#include "download/DownloadFront.h"

namespace sorvane {

class WindowDownloadFront : public QObject, public DownloadFront {
    Q_OBJECT

public:
    // UI thread; the front is destroyed there too, once its download has been joined.
    WindowDownloadFront();

    void Status(const std::string& text) override;
    void PageBegun(int page, int itemsSoFar) override;
    void ItemRead(const ItemRecord& item) override;
    void ItemsRead(const std::vector<ItemRecord>& items) override;
    void Message(const std::string& text) override;
    void DownloadEnded(const DownloadSummary& summary) override;

signals:
    void StatusChanged(const QString& text);
    void PageStarted(int page, int itemsSoFar);
    void RowsRead(std::vector<ItemRecord>& items);
    void Told(const std::string& gbkText);
    void Ended(const DownloadSummary& summary);

private:
    // UI thread: `then` after the items and the page line told before it.
    void Then(std::function<void()> then);

    FrameQueue<ItemRecord> m_queue;
    FrameQueue<std::pair<int, int>> m_pages;  // page, items so far; only the latest is shown
};

}  // namespace sorvane
