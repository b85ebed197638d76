// SPDX-License-Identifier: GPL-3.0-or-later
// The history file's tables, and the upgrades from every earlier layout to the current one.
#pragma once

#include <string>

namespace sorvane {

class SqliteDb;

// PRAGMA user_version of the layout this build writes. 1 had neither runs.outcome nor
// verdicts.evidence; 2 had no latest verdicts, run counts, reasons, ranks or triggers of runs,
// and fewer verdicts and outcomes; 3 kept no ranks with the latest verdicts; 4 had no alerts.
inline constexpr int kHistoryVersion = 5;

// The newest verdict of each item of account ?1 from runs other than ?2, one row per item
// found through the latest-verdict table: item_id, run_id, checked_at, verdict, page,
// position, title, evidence, reason, rank, searched_pages.
extern const char* const kLatestVerdictsSql;
// The same with the item and its verdict key only: what showing an account needs.
extern const char* const kLatestVerdictKeysSql;
// The newest verdict key of each item of account ?1, every run included.
extern const char* const kNewestVerdictKeysSql;
// How many items of account ?1 have a verdict.
extern const char* const kLatestVerdictCountSql;

enum class SchemaResult {
    Ready,
    Newer,   // written by a later build: left untouched
    Failed,  // `error` says why (SQLite's text)
};

// Brings an open database to kHistoryVersion inside one immediate transaction, so that two
// programs opening a new file at once create it once.
SchemaResult PrepareHistorySchema(SqliteDb& db, std::string& error);

}  // namespace sorvane
