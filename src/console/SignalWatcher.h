// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl-C and SIGTERM as 停止检测: the signals are blocked in every thread and taken by one
// thread of ours with sigwait, so nothing runs inside a signal handler. The first signal
// stops the step under way (the download's flag, the check run's Stop); a second ends the
// program at once, which loses nothing either, every verdict being on file already.
#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>
#include <mutex>

namespace sorvane::console {

class SignalWatcher {
public:
    // To be made first in main, before any other thread exists: threads made later inherit
    // the blocked signals.
    SignalWatcher();
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

    bool Interrupted() const { return m_interrupted; }
    // What a signal stops from now on; called at once when a signal came already. Empty:
    // nothing to stop.
    void OnInterrupt(std::function<void()> stop);

private:
    void Watch();

    pthread_t m_thread{};
    bool m_started = false;
    std::atomic<bool> m_interrupted{false};
    std::mutex m_mutex;
    std::function<void()> m_stop;  // guarded by m_mutex
};

}  // namespace sorvane::console
