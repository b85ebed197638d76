// SPDX-License-Identifier: GPL-3.0-or-later
// The check run as the console shows it: progress on standard error, a JSON line per
// verdict with --json, messages as lines of their own; and every verdict kept for the end.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "check/CheckFront.h"
#include "console/ProgressPrinter.h"

namespace sorvane::console {

class ConsoleOutput;

class ConsoleCheckFront : public CheckFront {
public:
    ConsoleCheckFront(ConsoleOutput& out, std::string gbkAccount, int rows);

    void RowBegun(int row, const ItemRecord& item) override;
    void RowChecked(const RowRecord& record) override;
    void Message(const std::string& text) override;
    void RunEnded(RunOutcome outcome) override;

    // Once the run has ended: the verdict of every row that got one, handed over (the front
    // keeps no copy), and how it ended.
    std::map<int, RowRecord> TakeRecords();
    std::optional<RunOutcome> Outcome();
    // The run's messages (GBK), for the alert's failure text.
    std::string LastMessage();

private:
    ConsoleOutput& m_out;
    const std::string m_account;
    ProgressPrinter m_progress;
    std::mutex m_mutex;
    std::map<int, RowRecord> m_records;   // guarded by m_mutex
    std::optional<RunOutcome> m_outcome;  // guarded by m_mutex
    std::string m_lastMessage;            // guarded by m_mutex
};

}  // namespace sorvane::console
