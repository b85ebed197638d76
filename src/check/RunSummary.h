// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a check in one sentence, the same for the window's status line and the
// console: how it ended, what dropped out of the search and came back, and each verdict's
// count.
#pragma once

#include <array>
#include <string>

#include "record/RunOutcome.h"
#include "record/Verdict.h"

namespace sorvane {

struct RunTally {
    std::array<int, kVerdictCount> counts{};  // by Verdict, None (not checked) included
    int dropped = 0;                          // listed before, shielded now
    int back = 0;                             // shielded before, listed now
    int demoted = 0;                          // listed further down the search than before

    // One row: its verdict in the check before and now, and whether it fell far enough in
    // the search to count as demoted.
    void Add(Verdict previous, Verdict now, bool isDemoted = false);
    int Count(Verdict v) const { return counts[static_cast<std::size_t>(v)]; }
};

// GBK, e.g. 检测完毕！掉出搜索1个，恢复0个。可能被屏蔽1，名称重复0，检测失败1，正常2。
// Misses with a cause of their own, demotions and rows left unchecked follow the counts
// when there are any.
std::string RunSummaryText(RunOutcome outcome, const RunTally& tally);

}  // namespace sorvane
