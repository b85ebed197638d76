// SPDX-License-Identifier: GPL-3.0-or-later
// What a check run tells the one who started it: the window shows it, the console prints
// it. Calls come from the run's worker threads, one at a time per worker; a front that
// serves one thread only carries them over.
#pragma once

#include <string>

#include "profile/ProfileRecords.h"
#include "record/RowRecord.h"
#include "record/RunOutcome.h"

namespace sorvane {

class CheckFront {
public:
    virtual ~CheckFront() = default;

    // A worker has taken `row` and is about to search for it.
    virtual void RowBegun(int row, const ItemRecord& item) = 0;
    // The row's verdict (Verdict::None: its search was cut short by a stop).
    virtual void RowChecked(const RowRecord& record) = 0;
    // Something the user must be told once (GBK); returns when told.
    virtual void Message(const std::string& text) = 0;
    // The last worker of the run has ended; nothing of this run comes after it.
    virtual void RunEnded(RunOutcome outcome) = 0;
};

}  // namespace sorvane
