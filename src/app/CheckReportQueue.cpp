// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CheckReportQueue.h"

#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <unordered_set>
#include <utility>

#include "app/SorvaneDlg.h"

namespace sorvane {

CheckReportQueue::CheckReportQueue(CSorvaneDlg& window) : QObject(&window), m_window(window) {}

CheckReportQueue* CheckReportQueue::Of(CSorvaneDlg& window) {
    auto* queue = window.findChild<CheckReportQueue*>(QString(), Qt::FindDirectChildrenOnly);
    return queue != nullptr ? queue : new CheckReportQueue(window);
}

void CheckReportQueue::Add(int runSerial, bool begun, RowRecord record) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_waiting.push_back({runSerial, begun, std::move(record)});
        post = !m_posted;
        m_posted = true;
    }
    if (QThread::currentThread() == thread()) {
        ShowWaiting();
        return;
    }
    // One wake-up of the UI thread per frame, not one per report; the queue is the context,
    // so nothing runs once the window is gone.
    if (post)
        QMetaObject::invokeMethod(
            this, [this] { QTimer::singleShot(kFrameMs, this, [this] { ShowWaiting(); }); },
            Qt::QueuedConnection);
}

void CheckReportQueue::ShowWaiting() {
    std::vector<Report> batch;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        batch.swap(m_waiting);
        m_posted = false;
    }
    // A row begun and checked within the same frame never shows as under check: only its
    // verdict is shown, and the last row begun still sets the status line and the scroll.
    std::unordered_set<int> checked;
    int lastBegun = -1;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (!m_window.IsCurrentRun(batch[i].serial)) continue;
        if (batch[i].begun) {
            lastBegun = static_cast<int>(i);
        } else {
            checked.insert(batch[i].record.row);
        }
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        const Report& report = batch[i];
        if (!m_window.IsCurrentRun(report.serial)) continue;
        if (!report.begun) {
            m_window.ShowRowChecked(report.record);
        } else if (static_cast<int>(i) == lastBegun || !checked.count(report.record.row)) {
            m_window.ShowRowBegun(report.record.row, report.record.item);
        }
    }
}

}  // namespace sorvane
