// SPDX-License-Identifier: GPL-3.0-or-later
// What the history keeps of old runs: every run and its counts for ever (runs, run_counts);
// each item's verdicts in full for `keepDays`; older than that, only the verdicts that moved
// (another verdict, or another rank, than the item's verdict before), so an item's history
// still shows every change. The verdicts the latest-verdict table points at stay as well.
#pragma once

#include <atomic>
#include <string>

namespace sorvane {

class HistoryPruner {
public:
    // Prunes the history file at `path` through a connection of its own, one run per
    // transaction, oldest run first, so that another writer waits a moment at most; ends
    // early, with what was done kept, once `stop` is set. False, with SQLite's text in
    // `error`, on failure.
    static bool Prune(const std::string& path, int keepDays, const std::atomic<bool>& stop,
                      std::string& error);
    // The time `days` before now, ISO 8601 UTC: runs begun before it are pruned.
    static std::string Cutoff(int days);
};

}  // namespace sorvane
