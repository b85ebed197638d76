// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/HistoryPruner.h"

#include <cstdint>
#include <ctime>
#include <vector>

#include "record/HistoryStore.h"
#include "record/SqliteDb.h"

namespace sorvane {
namespace {

// A verdict of run ?1 (of account ?2) goes when the item's verdict before it, in any run of
// the account, was the same with the same rank, and the latest-verdict table does not point
// at it. The one before is found through the item's index, newest first: a pruned run keeps
// few verdicts, so pruning it again costs little.
constexpr const char* kPruneRun = R"sql(
DELETE FROM verdicts WHERE id IN (
  SELECT v.id FROM verdicts v
  WHERE v.run_id = ?1
    AND (SELECT p.verdict = v.verdict AND p.rank IS v.rank
         FROM verdicts p JOIN runs pr ON pr.id = p.run_id
         WHERE p.item_id = v.item_id AND p.id < v.id AND pr.account = ?2
         ORDER BY p.id DESC LIMIT 1)
    AND NOT EXISTS (SELECT 1 FROM latest_verdicts l
                    WHERE l.account = ?2 AND l.item_id = v.item_id
                      AND (l.verdict_id = v.id OR l.prev_verdict_id = v.id)))
)sql";

}  // namespace

std::string HistoryPruner::Cutoff(int days) {
    const std::time_t then = std::time(nullptr) - static_cast<std::time_t>(days) * 86400;
    std::tm tm{};
    gmtime_r(&then, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

bool HistoryPruner::Prune(const std::string& path, int keepDays, const std::atomic<bool>& stop,
                          std::string& error) {
    SqliteDb db;
    if (!db.Open(path)) {
        error = db.ErrorText();
        return false;
    }
    db.SetBusyTimeout(HistoryStore::kBusyTimeoutMs);
    struct OldRun {
        std::int64_t id;
        std::string account;
    };
    std::vector<OldRun> runs;
    {
        SqliteStatement list =
            db.Prepare("SELECT id, account FROM runs WHERE started_at < ?1 ORDER BY id");
        if (!list || !list.Bind(1, Cutoff(keepDays))) {
            error = db.ErrorText();
            return false;
        }
        int rc;
        while ((rc = list.Step()) == SQLITE_ROW) runs.push_back({list.Int(0), list.Text(1)});
        if (rc != SQLITE_DONE) {
            error = db.ErrorText();
            return false;
        }
    }
    SqliteStatement prune = db.Prepare(kPruneRun);
    if (!prune) {
        error = db.ErrorText();
        return false;
    }
    for (const OldRun& run : runs) {
        if (stop) break;
        const bool ok = db.Exec("BEGIN IMMEDIATE") && prune.Bind(1, run.id) &&
                        prune.Bind(2, run.account) && prune.Step() == SQLITE_DONE;
        prune.Reset();
        if (!ok || !db.Exec("COMMIT")) {
            error = db.ErrorText();
            db.Exec("ROLLBACK");
            return false;
        }
    }
    return true;
}

}  // namespace sorvane
