// SPDX-License-Identifier: GPL-3.0-or-later
#include "Shutdown.h"

namespace sorvane::sim {

void Shutdown::Request() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requested_ = true;
    }
    // Notified after the lock is released, so each woken Sleep can take the mutex at once and
    // return false.
    cv_.notify_all();
}

bool Shutdown::Requested() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requested_;
}

bool Shutdown::Sleep(long long ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ms > 0) {
        cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return requested_; });
    }
    // The flag is read under the lock, so a stop that came before the call also gives false, even
    // when `ms` is zero or less.
    return !requested_;
}

}  // namespace sorvane::sim
