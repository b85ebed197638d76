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

class LastResults {
public:
    // Item ID -> its last result. A demotion is judged with `threshold` (0: the settings').
    static std::unordered_map<std::string, LastResult> Load(const HistoryStore& history,
                                                            const std::string& account,
                                                            int threshold = 0);
};

}  // namespace sorvane
