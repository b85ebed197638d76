// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileItemWriter.h"

#include <iterator>
#include <system_error>
#include <utility>

namespace sorvane {

ProfileItemWriter::ProfileItemWriter(std::string programDir, std::string name,
                                     std::chrono::milliseconds maxDelay)
    : m_store(std::move(programDir)), m_name(std::move(name)), m_maxDelay(maxDelay) {}

ProfileItemWriter::~ProfileItemWriter() { Finish(); }

// Begin must succeed before Add takes items. Finish then ends the taking, and any later Finish
// returns the stored result.
StoreResult ProfileItemWriter::Begin() {
    const auto since = Clock::now();
    ProfileStore::ItemsWritten written;
    // Empties the list by replacing it with an empty one. That save's bytes count in BytesWritten,
    // as the header promises.
    const StoreResult result = m_store.ReplaceItems(m_name, {}, &written);
    // The lock is taken only after the save, so the slow load-change-save never holds m_lock.
    std::lock_guard<std::mutex> lock(m_lock);
    m_spent += Clock::now() - since;
    m_lastResult = result;
    if (result != StoreResult::Ok) return result;
    m_bytes += written.bytes;
    m_taking = true;
    try {
        // Started while m_lock is held, so Run waits at its first lock until Begin returns.
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        // No thread: Add writes on the caller's thread when a write is due.
    }
    return result;
}

void ProfileItemWriter::Add(const ItemRecord& item) {
    bool writeHere = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_taking) return;
        // The deadline follows the oldest unwritten item. For example, with maxDelay 1000 ms, an
        // item added at t=0 is due at 500 ms, leaving the other half for the write itself.
        if (m_added.empty()) m_oldestUnwritten = Clock::now();
        m_added.push_back(item);
        if (m_thread.joinable()) {
            // Only the first unwritten item sets a deadline the thread must hear of.
            if (m_added.size() == 1) m_wake.notify_one();
            return;
        }
        // With no thread, the write happens only when an Add comes after the deadline. If no Add
        // comes, the items wait for Finish.
        writeHere = Clock::now() >= m_oldestUnwritten + m_maxDelay / 2;
    }
    if (writeHere) WriteOnce();
}

void ProfileItemWriter::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        if (!m_added.empty()) {
            const Clock::time_point due = m_oldestUnwritten + m_maxDelay / 2;
            if (m_finishing || Clock::now() >= due) {
                // The lock is released during the write, so Add can keep queuing items meanwhile.
                lock.unlock();
                WriteOnce();
                lock.lock();
                continue;
            }
            // A spurious or early wake just loops and checks the deadline again.
            m_wake.wait_until(lock, due);
            continue;
        }
        if (m_finishing) return;
        m_wake.wait(lock);
    }
}

void ProfileItemWriter::WriteOnce() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_added.empty()) return;
        // m_writing gathers every item ever added, and each write passes the whole list.
        // ReplaceOpened then adds only the part past what the file already holds.
        m_writing.insert(m_writing.end(), std::make_move_iterator(m_added.begin()),
                         std::make_move_iterator(m_added.end()));
        m_added.clear();
    }
    const auto since = Clock::now();
    ProfileStore::ItemsWritten written;
    const StoreResult result = m_store.ReplaceItems(m_name, m_writing, &written);
    std::lock_guard<std::mutex> lock(m_lock);
    m_spent += Clock::now() - since;
    m_lastResult = result;
    // On failure the items stay in m_writing, so the next write tries them again.
    if (result == StoreResult::Ok) {
        m_stored = written.items;
        m_bytes += written.bytes;
    }
}

StoreResult ProfileItemWriter::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_taking) return m_lastResult;
        m_finishing = true;
    }
    if (m_thread.joinable()) {
        m_wake.notify_one();
        m_thread.join();
    } else {
        // With no thread, one last write runs on the caller's thread.
        WriteOnce();
    }
    std::lock_guard<std::mutex> lock(m_lock);
    // Cleared after the last write, so a later Add is ignored and a later Finish returns
    // m_lastResult.
    m_taking = false;
    return m_lastResult;
}

int ProfileItemWriter::Stored() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_stored;
}

std::uintmax_t ProfileItemWriter::BytesWritten() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
}

std::chrono::nanoseconds ProfileItemWriter::TimeSpent() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_spent;
}

}  // namespace sorvane
