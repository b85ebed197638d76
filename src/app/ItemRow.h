// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the main window's item list: the item, and what the checks said of it. The
// item keeps its GBK bytes for the runs and the files; the texts the list shows are
// converted once, as the row comes in.
#pragma once

#include <QString>
#include <string>

#include "check/ResultFilter.h"
#include "profile/ProfileRecords.h"
#include "record/Verdict.h"

namespace sorvane {

// Where a row stands in the window's latest run.
enum class RunMark : char {
    Outside,  // the run was not to check it (or no run yet)
    Due,      // to be checked, and no verdict yet: a resume takes it
    Done,     // its verdict came from the run
};

struct ItemRow {
    ItemRecord item;
    QString name;  // item.name, as shown
    QString id;
    QString link;
    // The newest verdict: this window's check, or the history's latest before it.
    Verdict verdict = Verdict::None;
    bool underCheck = false;
    int page = 0;
    int position = 0;
    int rank = 0;          // among every result, from 1; 0 when not found or not recorded
    int previousRank = 0;  // the newest rank before that verdict; 0 when none
    bool demoted = false;
    std::string checkedAt;  // ISO 8601 UTC
    std::string evidence;
    std::string reason;                // GBK
    Verdict previous = Verdict::None;  // the recorded verdict before that one
    RunMark run = RunMark::Outside;

    // Worse than last time: the eye must find it.
    bool Dropped() const { return DroppedOut(previous, verdict) || demoted; }
};

}  // namespace sorvane
