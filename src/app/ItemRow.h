// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the main window's item list: the item, and what the checks said of it. The
// item keeps its GBK bytes for the runs and the files; the texts the list shows are
// converted once, as the row comes in.
#pragma once

#include <QString>
#include <string>

#include "profile/ProfileRecords.h"
#include "record/Verdict.h"

namespace sorvane {

struct ItemRow {
    ItemRecord item;
    QString name;  // item.name, as shown
    QString id;
    QString link;
    Verdict verdict = Verdict::None;  // this window's latest check
    bool underCheck = false;
    int page = 0;
    int position = 0;
    std::string checkedAt;
    std::string evidence;
    std::string reason;  // GBK: why a failed check failed
    Verdict previous = Verdict::None;  // the latest recorded verdict before this check

    // Worse than last time: the eye must find it.
    bool Dropped() const { return DroppedOut(previous, verdict); }
};

}  // namespace sorvane
