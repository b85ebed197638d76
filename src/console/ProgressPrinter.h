// SPDX-License-Identifier: GPL-3.0-or-later
// How far a check has come: on a terminal a bar with the rows done, the time left at the
// current pace and the title under check; elsewhere one plain line per verdict.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "record/RowRecord.h"

namespace sorvane::console {

class ConsoleOutput;

class ProgressPrinter {
public:
    ProgressPrinter(ConsoleOutput& out, int total);

    void RowBegun(const std::string& gbkTitle);
    void RowChecked(const RowRecord& record);
    // Clears the bar once the run is over.
    void Finish();

private:
    void DrawLocked();

    using Clock = std::chrono::steady_clock;
    ConsoleOutput& m_out;
    const int m_total;
    const Clock::time_point m_start = Clock::now();
    std::mutex m_mutex;
    int m_done = 0;               // guarded by m_mutex
    std::string m_title;          // UTF-8; guarded by m_mutex
    Clock::time_point m_drawn{};  // guarded by m_mutex
};

// "1:05" for 65 seconds, "1:02:03" past an hour.
std::string ClockText(std::chrono::seconds time);

}  // namespace sorvane::console
