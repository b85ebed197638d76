// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowCheckFront.h"

#include "app/CheckReportQueue.h"
#include "app/SorvaneDlg.h"
#include "app/UiThread.h"

namespace sorvane {

WindowCheckFront::WindowCheckFront(CSorvaneDlg& window, int runSerial)
    : m_window(window), m_serial(runSerial), m_queue(CheckReportQueue::Of(window)) {}

void WindowCheckFront::RowBegun(int row, const ItemRecord& item) {
    RowRecord record;
    record.row = row;
    record.item = item;
    m_queue->Add(m_serial, true, std::move(record));
}

void WindowCheckFront::RowChecked(const RowRecord& record) {
    m_queue->Add(m_serial, false, record);
}

void WindowCheckFront::Message(const std::string& text) {
    RunOnUiThread(&m_window, [&] {
        m_queue->ShowWaiting();
        if (m_window.IsCurrentRun(m_serial)) m_window.ShowMessage(text);
    });
}

void WindowCheckFront::RunEnded(RunOutcome outcome) {
    RunOnUiThread(&m_window, [&] {
        m_queue->ShowWaiting();
        if (m_window.IsCurrentRun(m_serial)) m_window.ShowRunEnded(outcome);
    });
}

}  // namespace sorvane
