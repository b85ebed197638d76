// SPDX-License-Identifier: GPL-3.0-or-later
// The check reports on their way to the main window: rows begun and verdicts, kept in order
// by the workers without waiting, and shown by the UI thread once a frame. A blocking trip to
// the UI thread per report used to cost the check more than the window's work on it. One
// queue per window (a child of it), shared by every run's front, so a report of any run is
// shown before anything that comes after it.
#pragma once

#include <QObject>
#include <mutex>
#include <vector>

#include "record/RowRecord.h"

namespace sorvane {

class CSorvaneDlg;

class CheckReportQueue : public QObject {
    Q_OBJECT

public:
    // How long a report may wait for the UI thread: one frame.
    static constexpr int kFrameMs = 16;

    // The window's queue, made on first use. UI thread only.
    static CheckReportQueue* Of(CSorvaneDlg& window);

    // Any thread. A row begun carries only record.row and record.item.
    void Add(int runSerial, bool begun, RowRecord record);
    // UI thread: shows every waiting report of the window's current run, in order.
    void ShowWaiting();

private:
    explicit CheckReportQueue(CSorvaneDlg& window);

    struct Report {
        int serial;
        bool begun;
        RowRecord record;
    };

    CSorvaneDlg& m_window;
    std::mutex m_lock;
    std::vector<Report> m_waiting;  // guarded by m_lock
    bool m_posted = false;          // a showing is on its way; guarded by m_lock
};

}  // namespace sorvane
