// SPDX-License-Identifier: GPL-3.0-or-later
// The server's stop request, and the waits (latency, stalls) that must end when it comes,
// so SIGTERM never waits out a long stall.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sorvane::sim {

class Shutdown {
public:
    void Request();
    bool Requested() const;
    // Waits `ms` milliseconds; false when the stop request cut the wait short.
    bool Sleep(long long ms);

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool requested_ = false;
};

}  // namespace sorvane::sim
