// SPDX-License-Identifier: GPL-3.0-or-later
// A check front that records what a run tells it, for the check tests and benchmark. Calls
// come from the run's workers; waiters are woken on every call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "check/CheckFront.h"

namespace sorvane::test {

class RecordingCheckFront : public CheckFront {
public:
    // `keepLogs` false keeps only the latest record per row, whose growth would otherwise
    // hide the run's own memory in a long benchmark.
    explicit RecordingCheckFront(bool keepLogs = true) : m_keepLogs(keepLogs) {}

    void RowBegun(int row, const ItemRecord& item) override {
        Locked([&] {
            ++m_begun[row];
            m_underCheck[row] = true;
            if (m_keepLogs) m_begunNames.push_back(item.name);
        });
    }
    void RowChecked(const RowRecord& record) override {
        Locked([&] {
            m_underCheck[record.row] = false;
            m_records[record.row] = record;
            if (m_keepLogs) m_checked.push_back(record);
        });
    }
    void Message(const std::string& text) override {
        Locked([&] { m_messages.push_back(text); });
    }
    void RunEnded(RunOutcome outcome) override {
        Locked([&] {
            ++m_ends;
            m_outcome = outcome;
        });
    }

    // Waits until `pred()` holds, checked under the lock after every call.
    template <class Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, pred);
    }
    bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        return WaitUntil([&] { return m_ends > 0; }, limit);
    }

    // For use inside a WaitUntil predicate (the lock is held there) or once the run ended.
    bool UnderCheckUnlocked(int row) const {
        auto it = m_underCheck.find(row);
        return it != m_underCheck.end() && it->second;
    }
    int EndsUnlocked() const { return m_ends; }

    std::map<int, RowRecord> Records() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    Verdict VerdictOf(int row) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_records.find(row);
        return it == m_records.end() ? Verdict::None : it->second.verdict;
    }
    std::map<int, int> Begun() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_begun;
    }
    std::vector<std::string> BegunNames() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_begunNames;
    }
    std::vector<RowRecord> Checked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_checked;
    }
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    int Ends() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ends;
    }
    std::optional<RunOutcome> Outcome() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_outcome;
    }

private:
    template <class F>
    void Locked(F f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        f();
        m_changed.notify_all();
    }

    const bool m_keepLogs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, int> m_begun;
    std::map<int, bool> m_underCheck;
    std::map<int, RowRecord> m_records;
    std::vector<std::string> m_begunNames;
    std::vector<RowRecord> m_checked;
    std::vector<std::string> m_messages;
    std::optional<RunOutcome> m_outcome;
    int m_ends = 0;
};

}  // namespace sorvane::test
