// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowCheckFront.h"

#include "app/GbkText.h"

namespace sorvane {

// Each batch the queue hands over leaves as one Reported signal.
WindowCheckFront::WindowCheckFront()
    : m_queue(this, [this](std::vector<CheckReport> batch) { emit Reported(batch); }) {}

void WindowCheckFront::RowBegun(int row, const ItemRecord& item) {
    CheckReport report;
    report.begun = true;
    report.record.row = row;
    report.record.item = item;
    m_queue.Add(std::move(report));
}

// The brace list fills CheckReport in member order: begun false, then the verdict's record.
void WindowCheckFront::RowChecked(const RowRecord& record) { m_queue.Add({false, record}); }

void WindowCheckFront::Message(const std::string& text) {
    // Captured by value: the worker's string may be gone by the time the queued signal is emitted.
    m_queue.After([this, text] { emit Told(text); });
}

void WindowCheckFront::RunEnded(RunOutcome outcome) {
    m_queue.After([this, outcome] { emit Ended(outcome); });
}

}  // namespace sorvane
