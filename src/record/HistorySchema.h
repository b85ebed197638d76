// SPDX-License-Identifier: GPL-3.0-or-later
// The history file's tables, and the upgrades from every earlier layout to the current one.
#pragma once

#include <string>

namespace sorvane {

class SqliteDb;

// PRAGMA user_version of the layout this build writes. 1 had neither runs.outcome nor
// verdicts.evidence.
inline constexpr int kHistoryVersion = 2;

enum class SchemaResult {
    Ready,
    Newer,   // written by a later build: left untouched
    Failed,  // `error` says why (SQLite's text)
};

// Brings an open database to kHistoryVersion inside one immediate transaction, so that two
// programs opening a new file at once create it once.
SchemaResult PrepareHistorySchema(SqliteDb& db, std::string& error);

}  // namespace sorvane
