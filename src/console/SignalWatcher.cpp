// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/SignalWatcher.h"

#include <signal.h>
#include <unistd.h>

#include "console/ExitStatus.h"

namespace sorvane::console {
namespace {

// SIGUSR1 is ours: it tells the watcher to leave.
sigset_t WatchedSignals() {
    // The constructor blocks this set and Watch waits on it, so both must use the same signals.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    return set;
}

}  // namespace

SignalWatcher::SignalWatcher() {
    const sigset_t set = WatchedSignals();
    // The mask is blocked before the thread is created, so the watcher inherits it too; sigwait
    // needs its signals blocked. If creation fails, m_started stays false and the signals stay
    // blocked.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_started = pthread_create(
                    &m_thread, nullptr,
                    [](void* self) -> void* {
                        static_cast<SignalWatcher*>(self)->Watch();
                        return nullptr;
                    },
                    this) == 0;
}

SignalWatcher::~SignalWatcher() {
    if (!m_started) return;
    // SIGUSR1 wakes sigwait and makes Watch return, so the join cannot hang.
    pthread_kill(m_thread, SIGUSR1);
    pthread_join(m_thread, nullptr);
}

void SignalWatcher::Watch() {
    const sigset_t set = WatchedSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (signal == SIGUSR1) return;
        // exchange returns the earlier value, so only a second signal reaches _exit, which runs no
        // destructors.
        if (m_interrupted.exchange(true)) ::_exit(kExitInterrupted);
        std::lock_guard<std::mutex> lock(m_mutex);
        // The callback runs under the lock, so OnInterrupt cannot replace it mid-call.
        if (m_stop) m_stop();
    }
}

void SignalWatcher::OnInterrupt(std::function<void()> stop) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = std::move(stop);
    // A signal that came before any callback was set is acted on here, at registration.
    if (m_interrupted && m_stop) m_stop();
}

}  // namespace sorvane::console
