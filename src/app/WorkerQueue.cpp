// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WorkerQueue.h"

#include <QMetaObject>

#include "check/CheckRun.h"

namespace sorvane {

WorkerQueue::WorkerQueue(QObject* parent) : QObject(parent) {}

WorkerQueue::~WorkerQueue() {
    // Before the quit, so that no job left begins without it.
    m_stop = true;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void WorkerQueue::Post(Job job) {
    ++m_unfinished;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
    if (m_thread.joinable()) return;
    m_thread = LaunchWorker([this] { Loop(); });
    if (m_thread.joinable()) return;
    // No thread to be had: the work is done here, late rather than never.
    const std::function<void()> done = m_jobs.front()(m_stop);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_jobs.pop_front();
    }
    --m_unfinished;
    if (done) done();
}

void WorkerQueue::Loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        std::function<void()> done = job(m_stop);
        // Queued to this object: a queue already gone drops it with its other events.
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done)] {
                --m_unfinished;
                if (done) done();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace sorvane
