// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the profile's advisory lock for one load-change-save, so that the window and the
// console changing the same profile at once take turns instead of losing each other's
// changes. The lock is flock(LOCK_EX) on a file of its own beside the profile (the profile
// itself is replaced on every save, so a lock on it would not outlive the save).
#pragma once

#include <chrono>
#include <string>

namespace sorvane {

class ProfileLock {
public:
    static constexpr std::chrono::milliseconds kDefaultWait{10000};
    // The wait of locks taken without one of their own; tests shorten it.
    static void SetWaitLimit(std::chrono::milliseconds wait);
    static std::chrono::milliseconds WaitLimit();

    // `profilePath` is the profile file; the lock file is `<profilePath>.lock`.
    explicit ProfileLock(const std::string& profilePath) : ProfileLock(profilePath, WaitLimit()) {}
    ProfileLock(const std::string& profilePath, std::chrono::milliseconds wait);
    ~ProfileLock();  // releases the lock
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    // False when the lock file could not be opened or another holder kept the lock past
    // the wait; errno-style code in Error().
    bool Held() const { return m_fd >= 0; }
    int Error() const { return m_error; }

    static std::string LockPath(const std::string& profilePath) { return profilePath + ".lock"; }

private:
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace sorvane
