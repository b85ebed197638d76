// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the front of one check run: the workers' calls become signals on the UI
// thread. Rows begun and verdicts come in batches, once a frame; a message and the end come
// after every report told before them. No call waits for the UI thread.
#pragma once

#include <QObject>
#include <QString>
#include <vector>

#include "app/FrameQueue.h"
#include "check/CheckFront.h"

namespace sorvane {

struct CheckReport {
    bool begun = false;  // a row begun carries only record.row and record.item
    RowRecord record;
};

class WindowCheckFront : public QObject, public CheckFront {
    Q_OBJECT

public:
    // UI thread; the front is destroyed there too, once its run has been joined.
    WindowCheckFront();

    void RowBegun(int row, const ItemRecord& item) override;
    void RowChecked(const RowRecord& record) override;
    void Message(const std::string& text) override;
    void RunEnded(RunOutcome outcome) override;

signals:
    void Reported(const std::vector<CheckReport>& batch);
    void Told(const std::string& gbkText);
    void Ended(RunOutcome outcome);

private:
    FrameQueue<CheckReport> m_queue;
};

}  // namespace sorvane
