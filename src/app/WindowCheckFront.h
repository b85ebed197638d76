// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as the front of one check run. Rows begun and verdicts go through the
// window's CheckReportQueue without the workers waiting; Message and RunEnded wait for the UI
// thread, which shows every queued report first, so the window shows each verdict before it
// hears the run ended. Reports are dropped there once the window has moved on to another run.
#pragma once

#include "check/CheckFront.h"

namespace sorvane {

class CSorvaneDlg;
class CheckReportQueue;

class WindowCheckFront : public CheckFront {
public:
    // UI thread (the window's queue is found or made here).
    WindowCheckFront(CSorvaneDlg& window, int runSerial);

    void RowBegun(int row, const ItemRecord& item) override;
    void RowChecked(const RowRecord& record) override;
    void Message(const std::string& text) override;
    void RunEnded(RunOutcome outcome) override;

private:
    CSorvaneDlg& m_window;
    int m_serial;
    CheckReportQueue* m_queue;  // a child of the window
};

}  // namespace sorvane
