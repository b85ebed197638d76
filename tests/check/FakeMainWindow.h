// A main window made of plain data for the check tests and benchmark: an item list, a
// status line and the control states. Every call takes one mutex, as every call of the
// real window runs on its one UI thread; waiters are woken on every change.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "check/HasDuplicateName.h"
#include "common/MainWindowApi.h"

namespace sorvane::test {

struct FakeItem {
    std::string name;
    std::string id;
};

class FakeMainWindow : public MainWindowApi {
public:
    using Row = std::array<std::string, 5>;

    // `keepLogs` false drops the status histories, whose growth would hide the worker's own
    // memory in a long run.
    explicit FakeMainWindow(const std::vector<FakeItem>& items = {}, bool keepLogs = true)
        : m_keepLogs(keepLogs) {
        for (const auto& item : items) AppendItemRow(item.name, "", item.id);
    }

    std::string GetDlgItemText(int) override { return {}; }
    void EnableControl(int controlId, bool enable) override {
        Locked([&] { m_enabled[controlId] = enable; });
    }
    void EnableAccountControls(bool enable) override {
        Locked([&] {
            for (int id : {kShopkeeperList, kStartCheckButton, kAddUserButton, kRemoveUserButton,
                           kDownloadButton})
                m_enabled[id] = enable;
            if (enable) ++m_enableCalls;
            // Under the lock: once a waiter sees the last end it may destroy this window.
            m_ended.notify_all();
        });
    }
    void SetStatusText(const std::string& text) override {
        Locked([&] {
            m_statusLine = text;
            if (m_keepLogs) m_statusHistory.push_back(text);
        });
    }
    void AppendItemRow(const std::string& name, const std::string& link,
                       const std::string& id) override {
        Locked([&] { m_rows.push_back(Row{name, "", id, link, ""}); });
    }
    int ItemRowCount() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return static_cast<int>(m_rows.size());
    }
    std::string ItemText(int row, int column) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return Cell(row, column);
    }
    void SetItemText(int row, int column, const std::string& text) override {
        Locked([&] {
            if (!InRange(row, column)) return;
            m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
            if (column == kColStatus && m_keepLogs) m_statusWrites.push_back({row, text});
        });
    }
    void EnsureItemVisible(int) override {}
    void ClearStatusColumn() override {
        Locked([&] {
            for (auto& row : m_rows) row[kColStatus].clear();
        });
    }
    bool HasDuplicateName(const std::string& name) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return ListHasDuplicateName(
            name, [&] { return static_cast<int>(m_rows.size()); },
            [&](int row) -> const std::string& {
                return m_rows[static_cast<std::size_t>(row)][kColName];
            });
    }
    void SetProgressText(const std::string&) override {}
    void HideProgress() override {}
    void ShowMessage(const std::string& text) override {
        Locked([&] { m_messages.push_back(text); });
    }

    // --- what the tests look at ---

    struct StatusWrite {
        int row;
        std::string text;
    };

    // Waits until `pred()` holds, checked under the lock after every change.
    template <class Pred>
    bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, pred);
    }
    // A run has ended when every one of its workers has given the controls back. Woken by
    // those calls only, so a long run does not wake the waiter for every cell.
    bool WaitForEnds(int ends) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_ended.wait_for(lock, std::chrono::seconds(60),
                                [&] { return m_enableCalls >= ends; });
    }

    // Accessors for use inside a WaitUntil predicate (the lock is held there) or once
    // the workers have ended.
    const std::string& StatusCell(int row) const {
        return m_rows[static_cast<std::size_t>(row)][kColStatus];
    }
    const std::string& StatusLineUnlocked() const { return m_statusLine; }
    int EnableCallsUnlocked() const { return m_enableCalls; }

    std::string StatusLine() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusLine;
    }
    std::vector<std::string> StatusColumn() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& row : m_rows) out.push_back(row[kColStatus]);
        return out;
    }
    std::vector<std::string> StatusHistory() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusHistory;
    }
    std::vector<StatusWrite> StatusWrites() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_statusWrites;
    }
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    bool Enabled(int controlId) {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_enabled.find(controlId);
        return it == m_enabled.end() || it->second;
    }
    void RemoveLastRows(int count) {
        Locked([&] {
            for (int i = 0; i < count && !m_rows.empty(); ++i) m_rows.pop_back();
        });
    }

private:
    template <class F>
    void Locked(F f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        f();
        m_changed.notify_all();
    }
    bool InRange(int row, int column) const {
        return row >= 0 && static_cast<std::size_t>(row) < m_rows.size() && column >= 0 &&
               column < 5;
    }
    std::string Cell(int row, int column) const {
        if (!InRange(row, column)) return {};
        return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    }

    const bool m_keepLogs;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::condition_variable m_ended;
    std::vector<Row> m_rows;
    std::string m_statusLine;
    std::vector<std::string> m_statusHistory;
    std::map<int, bool> m_enabled;
    int m_enableCalls = 0;
    std::vector<StatusWrite> m_statusWrites;
    std::vector<std::string> m_messages;
};

}  // namespace sorvane::test
