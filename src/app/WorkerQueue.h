// SPDX-License-Identifier: GPL-3.0-or-later
// Slow work of the window that is no run (a message to a mail server, a web hook): done one
// job after another on a thread the queue owns and joins, so the window never waits for a
// server. Each job hands back what the UI thread does with its result.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sorvane {

class WorkerQueue : public QObject {
    Q_OBJECT

public:
    // Runs on the queue's thread; `stop` is set when the queue goes. The function it returns
    // runs on the UI thread, unless the queue is gone by then.
    using Job = std::function<std::function<void()>(const std::atomic<bool>& stop)>;

    explicit WorkerQueue(QObject* parent = nullptr);
    // Sets `stop`, lets the jobs not begun run with it set (each ends at once and keeps
    // what became of its work), and joins the thread: a job that heeds `stop` ends within
    // about a second.
    ~WorkerQueue() override;

    void Post(Job job);
    // A job is waiting or under way, or its result has not reached the UI thread yet.
    bool Busy() const { return m_unfinished.load() > 0; }

private:
    void Loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;  // guarded by m_lock
    bool m_quit = false;     // guarded by m_lock
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_unfinished{0};
    std::thread m_thread;  // started with the first job
};

}  // namespace sorvane
