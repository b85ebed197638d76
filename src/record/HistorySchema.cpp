// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/HistorySchema.h"

#include "record/SqliteDb.h"

namespace sorvane {
namespace {

constexpr const char* kCreate = R"sql(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  account TEXT NOT NULL,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  outcome TEXT CHECK(outcome IN ('finished', 'stopped', 'failed')));
CREATE TABLE verdicts(
  id INTEGER PRIMARY KEY,
  run_id INTEGER NOT NULL REFERENCES runs(id),
  item_id TEXT NOT NULL,
  title TEXT NOT NULL,
  verdict TEXT NOT NULL CHECK(verdict IN ('normal', 'duplicate', 'shielded', 'failed')),
  page INTEGER,
  position INTEGER,
  checked_at TEXT NOT NULL,
  evidence TEXT);
)sql";

// Both lookups go account -> runs -> verdicts, or straight to one item.
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS runs_account ON runs(account);
CREATE INDEX IF NOT EXISTS verdicts_run ON verdicts(run_id);
CREATE INDEX IF NOT EXISTS verdicts_item ON verdicts(item_id);
)sql";

constexpr const char* kFrom1 = R"sql(
ALTER TABLE runs ADD COLUMN outcome TEXT CHECK(outcome IN ('finished', 'stopped', 'failed'));
ALTER TABLE verdicts ADD COLUMN evidence TEXT;
)sql";

}  // namespace

SchemaResult PrepareHistorySchema(SqliteDb& db, std::string& error) {
    if (!db.Exec("BEGIN IMMEDIATE")) {
        error = db.ErrorText();
        return SchemaResult::Failed;
    }
    // Read inside the transaction: another program may have just created the tables.
    const auto version = db.QueryInt("PRAGMA user_version");
    bool ok = version.has_value();
    if (ok && *version > kHistoryVersion) {
        db.Exec("ROLLBACK");
        return SchemaResult::Newer;
    }
    if (ok && *version == 0) ok = db.Exec(kCreate);
    if (ok && *version == 1) ok = db.Exec(kFrom1);
    if (ok && *version < kHistoryVersion)
        ok = db.Exec(kIndexes) &&
             db.Exec(("PRAGMA user_version = " + std::to_string(kHistoryVersion)).c_str());
    if (!ok || !db.Exec("COMMIT")) {
        // Taken before the rollback, which would put its own in its place.
        error = db.ErrorText();
        db.Exec("ROLLBACK");
        return SchemaResult::Failed;
    }
    return SchemaResult::Ready;
}

}  // namespace sorvane
