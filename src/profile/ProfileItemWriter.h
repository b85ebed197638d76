// SPDX-License-Identifier: GPL-3.0-or-later
// Stores the items of a download as they are read, without rewriting the profile once per
// item: the items are kept in memory and a thread of its own writes them all with one
// load-change-save (ReplaceItems, under the profile lock) once the oldest unwritten one has
// waited half of `maxDelay`, and at the end. So every item is on file within `maxDelay` of
// being added, a kill loses at most what was added in that last stretch, and the file is
// rewritten a few times a second at most, not once per item. Whatever another program changed
// meanwhile (an account added) is kept, as every write loads the file afresh.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "profile/ProfileStore.h"

namespace sorvane {

class ProfileItemWriter {
public:
    static constexpr std::chrono::milliseconds kMaxDelay{1000};

    ProfileItemWriter(std::string programDir, std::string name,
                      std::chrono::milliseconds maxDelay = kMaxDelay);
    // Finishes: what was added is written before the thread ends.
    ~ProfileItemWriter();
    ProfileItemWriter(const ProfileItemWriter&) = delete;
    ProfileItemWriter& operator=(const ProfileItemWriter&) = delete;

    // Empties the account's stored items (one save) and, when that worked (Ok), starts
    // taking items. The result is ClearItems'.
    StoreResult Begin();
    // Keeps the item for the next write; ignored unless Begin worked.
    void Add(const ItemRecord& item);
    // Writes whatever is unwritten, waits for it and stops the thread; the result of the
    // last write (Ok when nothing was left to write). Later calls return the same.
    StoreResult Finish();

    // Items on file after the last write that worked.
    int Stored() const;
    // Bytes of every save so far, the emptying one included.
    std::uintmax_t BytesWritten() const;
    // Time spent loading and saving the profile, on whichever thread.
    std::chrono::nanoseconds TimeSpent() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    // Writes the items added so far; called without the lock held.
    void WriteOnce();

    ProfileStore m_store;
    const std::string m_name;
    const std::chrono::milliseconds m_maxDelay;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;              // the thread: items came, or the end
    std::vector<ItemRecord> m_added;             // not yet handed to a write; guarded by m_lock
    Clock::time_point m_oldestUnwritten;         // guarded; valid while m_added is not empty
    bool m_taking = false;                       // Begin worked and Finish has not run; guarded
    bool m_finishing = false;                    // guarded
    StoreResult m_lastResult = StoreResult::Ok;  // guarded
    int m_stored = 0;                            // guarded
    std::uintmax_t m_bytes = 0;                  // guarded
    std::chrono::nanoseconds m_spent{0};         // guarded

    std::vector<ItemRecord> m_writing;  // the writer thread's copy of the list
    std::thread m_thread;
};

}  // namespace sorvane
