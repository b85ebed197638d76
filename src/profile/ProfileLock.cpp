// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace sorvane {
namespace {

std::atomic<long long> g_waitLimitMs{ProfileLock::kDefaultWait.count()};

}  // namespace

void ProfileLock::SetWaitLimit(std::chrono::milliseconds wait) { g_waitLimitMs = wait.count(); }

std::chrono::milliseconds ProfileLock::WaitLimit() {
    return std::chrono::milliseconds(g_waitLimitMs.load());
}

ProfileLock::ProfileLock(const std::string& profilePath, std::chrono::milliseconds wait) {
    const int fd = ::open(LockPath(profilePath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    // Polled rather than blocking, so that a holder that hangs cannot hang us for ever.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + wait;
    std::chrono::milliseconds step{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (Clock::now() >= until) {
            errno = EWOULDBLOCK;
            break;
        }
        std::this_thread::sleep_for(step);
        step = std::min(step * 2, std::chrono::milliseconds(20));
    }
    m_error = errno;
    ::close(fd);
}

ProfileLock::~ProfileLock() {
    // Closing the descriptor drops the lock; the file stays for the next holder.
    if (m_fd >= 0) ::close(m_fd);
}

}  // namespace sorvane
