// SPDX-License-Identifier: GPL-3.0-or-later
// What one account's run came to: the rows with their verdicts, what changed since the
// history's previous verdicts, and what failed.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "notify/RunReport.h"
#include "record/RowRecord.h"

namespace sorvane::console {

// An item whose verdict crossed between listed and shielded since its previous one, or
// that fell in the search far enough to count as demoted.
struct VerdictChange {
    std::string id;
    std::string title;  // GBK
    Verdict now = Verdict::None;
    Verdict before = Verdict::None;
    int rankNow = 0, rankBefore = 0;  // a demotion's ranks; 0 otherwise
};

struct AccountResult {
    std::string account;          // GBK
    std::vector<RowRecord> rows;  // every row of the list, in list order; None: not checked
    std::unordered_map<std::string, Verdict> previous;  // item ID -> previous verdict
    std::vector<VerdictChange> dropped;                 // listed before, shielded now
    std::vector<VerdictChange> returned;                // shielded before, listed now
    std::vector<VerdictChange> demoted;                 // found lower than before, by enough
    std::array<int, kVerdictCount> counts{};            // by Verdict, None included
    std::string failure;                                // GBK; empty: the run itself did not fail
    RunFailure failureKind = RunFailure::None;          // what failed, when `failure` says so
    std::int64_t historyRun = 0;                        // the run's row in the history, if any
    bool nothingStored = false;  // no item to check, and no --download to fetch them
    bool interrupted = false;
    bool siteChanged = false;  // pages fit none of the site file's shapes: no verdict given
    std::string note;          // UTF-8: why nothing was checked, when nothing was

    int Count(Verdict v) const { return counts[static_cast<std::size_t>(v)]; }
    // Dropped out of the search: shielded, or demoted.
    bool DroppedOut() const { return Count(Verdict::Shielded) > 0 || !demoted.empty(); }
    // Something failed: a row's check, or the run (login, download, refused searches).
    bool SomethingFailed() const {
        return Count(Verdict::Failed) > 0 || !failure.empty() || nothingStored;
    }
};

}  // namespace sorvane::console
