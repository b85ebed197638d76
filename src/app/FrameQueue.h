// SPDX-License-Identifier: GPL-3.0-or-later
// A run's reports on their way to the UI thread: workers add them without waiting, and the
// UI thread takes them in order, once a frame. A blocking trip to the UI thread per report
// would cost a check more than the window's work on it. Whatever a worker tells after its
// reports (a message, the end) is handed over after them.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace sorvane {

template <typename T>
class FrameQueue {
public:
    // How long a report may wait for the UI thread: one frame.
    static constexpr int kFrameMs = 16;

    // `owner` lives on the UI thread and outlives every call made on this queue's behalf;
    // `deliver` runs there with the reports waiting, in the order they came.
    FrameQueue(QObject* owner, std::function<void(std::vector<T>)> deliver)
        : m_owner(owner), m_deliver(std::move(deliver)) {}

    // Any thread.
    void Add(T report) {
        std::unique_lock<std::mutex> lock(m_lock);
        m_waiting.push_back(std::move(report));
        PostLocked(lock);
    }
    // Any thread: a block of reports, in their order.
    void AddAll(const std::vector<T>& reports) {
        if (reports.empty()) return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_waiting.insert(m_waiting.end(), reports.begin(), reports.end());
        PostLocked(lock);
    }

    // Any thread: `then` runs on the UI thread once every report added before it has been
    // delivered.
    void After(std::function<void()> then) {
        QMetaObject::invokeMethod(
            m_owner,
            [this, then = std::move(then)] {
                Deliver();
                then();
            },
            Qt::QueuedConnection);
    }

    // UI thread: delivers what waits now.
    void Deliver() {
        std::vector<T> batch;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            batch.swap(m_waiting);
            m_posted = false;
        }
        if (!batch.empty()) m_deliver(std::move(batch));
    }

private:
    void PostLocked(std::unique_lock<std::mutex>& lock) {
        const bool post = !m_posted;
        m_posted = true;
        lock.unlock();
        // One wake-up of the UI thread per frame, not one per report.
        if (post)
            QMetaObject::invokeMethod(
                m_owner, [this] { QTimer::singleShot(kFrameMs, m_owner, [this] { Deliver(); }); },
                Qt::QueuedConnection);
    }

    QObject* m_owner;
    std::function<void(std::vector<T>)> m_deliver;
    std::mutex m_lock;
    std::vector<T> m_waiting;  // guarded by m_lock
    bool m_posted = false;     // a delivery is on its way; guarded by m_lock
};

}  // namespace sorvane
