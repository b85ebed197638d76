// SPDX-License-Identifier: GPL-3.0-or-later
// An account's last results as the history keeps them, one per item: what a window shows on
// opening, before it has checked anything itself, just as it would right after a check.
#pragma once

#include <string>
#include <unordered_map>

#include "record/RowRecord.h"

namespace sorvane {

class HistoryStore;

struct LastResult {
    RowRecord record;                // its row is -1; the item as it was checked
    Verdict before = Verdict::None;  // the verdict of the run before (上次状态)
};

// Item ID -> its last result.
using LastResultMap = std::unordered_map<std::string, LastResult>;

class LastResults {
public:
    // A demotion is judged with `threshold` (0: the settings'). Safe on any thread: the
    // history locks its own reads.
    static LastResultMap Load(const HistoryStore& history, const std::string& account,
                              int threshold = 0);
};

}  // namespace sorvane
