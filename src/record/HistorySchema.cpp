// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/HistorySchema.h"

#include "record/SqliteDb.h"

namespace sorvane {
namespace {

// latest_verdicts holds each item's newest verdict per account (and which verdict came before
// it from another run, and the newest rank of a run before it), so that showing an account or
// starting a check reads one row per item instead of every verdict ever written; run_counts
// keeps each run's tally, which outlives pruned verdicts. Both are kept by the trigger, inside
// the transaction that writes the verdict.
constexpr const char* kCreate = R"sql(
CREATE TABLE runs(
  id INTEGER PRIMARY KEY,
  account TEXT NOT NULL,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  outcome TEXT CHECK(outcome IN ('finished', 'stopped', 'failed', 'interrupted')),
  "trigger" TEXT);
CREATE TABLE verdicts(
  id INTEGER PRIMARY KEY,
  run_id INTEGER NOT NULL REFERENCES runs(id),
  item_id TEXT NOT NULL,
  title TEXT NOT NULL,
  verdict TEXT NOT NULL CHECK(verdict IN ('normal', 'duplicate', 'shielded', 'failed',
    'title_changed', 'delisted', 'removed', 'beyond_depth')),
  page INTEGER,
  position INTEGER,
  checked_at TEXT NOT NULL,
  evidence TEXT,
  reason TEXT,
  rank INTEGER,
  searched_pages INTEGER);
CREATE TABLE latest_verdicts(
  account TEXT NOT NULL,
  item_id TEXT NOT NULL,
  run_id INTEGER NOT NULL,
  verdict_id INTEGER NOT NULL,
  title TEXT NOT NULL,
  verdict TEXT NOT NULL,
  page INTEGER,
  position INTEGER,
  checked_at TEXT NOT NULL,
  evidence TEXT,
  reason TEXT,
  rank INTEGER,
  searched_pages INTEGER,
  prev_verdict_id INTEGER,
  run_rank INTEGER,
  earlier_rank INTEGER,
  PRIMARY KEY(account, item_id)) WITHOUT ROWID;
CREATE TABLE run_counts(
  run_id INTEGER NOT NULL REFERENCES runs(id),
  verdict TEXT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY(run_id, verdict)) WITHOUT ROWID;
)sql";

// run_rank: the newest rank recorded in the latest verdict's run; earlier_rank: the newest one
// of a run before it.
constexpr const char* kTrigger = R"sql(
CREATE TRIGGER verdicts_keep_latest AFTER INSERT ON verdicts BEGIN
  INSERT INTO latest_verdicts(account, item_id, run_id, verdict_id, title, verdict, page,
      position, checked_at, evidence, reason, rank, searched_pages, prev_verdict_id, run_rank,
      earlier_rank)
    SELECT r.account, NEW.item_id, NEW.run_id, NEW.id, NEW.title, NEW.verdict, NEW.page,
      NEW.position, NEW.checked_at, NEW.evidence, NEW.reason, NEW.rank, NEW.searched_pages, NULL,
      NEW.rank, NULL
    FROM runs r WHERE r.id = NEW.run_id
  ON CONFLICT(account, item_id) DO UPDATE SET
    prev_verdict_id = CASE WHEN run_id = excluded.run_id THEN prev_verdict_id
                           ELSE verdict_id END,
    earlier_rank = CASE WHEN run_id = excluded.run_id THEN earlier_rank
                        ELSE coalesce(run_rank, earlier_rank) END,
    run_rank = CASE WHEN run_id = excluded.run_id THEN coalesce(excluded.rank, run_rank)
                    ELSE excluded.rank END,
    run_id = excluded.run_id, verdict_id = excluded.verdict_id, title = excluded.title,
    verdict = excluded.verdict, page = excluded.page, position = excluded.position,
    checked_at = excluded.checked_at, evidence = excluded.evidence, reason = excluded.reason,
    rank = excluded.rank, searched_pages = excluded.searched_pages
  WHERE excluded.verdict_id > verdict_id;
  INSERT INTO run_counts(run_id, verdict, count) VALUES(NEW.run_id, NEW.verdict, 1)
  ON CONFLICT(run_id, verdict) DO UPDATE SET count = count + 1;
END;
)sql";

// Both lookups go account -> runs -> verdicts, or straight to one item. Showing an account
// reads its latest verdicts from their own small index, not from the rows with every detail.
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS runs_account ON runs(account);
CREATE INDEX IF NOT EXISTS verdicts_run ON verdicts(run_id);
CREATE INDEX IF NOT EXISTS verdicts_item ON verdicts(item_id);
CREATE INDEX IF NOT EXISTS latest_verdicts_keys
  ON latest_verdicts(account, verdict, run_id, prev_verdict_id);
)sql";

constexpr const char* kFrom1 = R"sql(
ALTER TABLE runs ADD COLUMN outcome TEXT CHECK(outcome IN ('finished', 'stopped', 'failed'));
ALTER TABLE verdicts ADD COLUMN evidence TEXT;
)sql";

// A CHECK cannot be altered: the old tables step aside, the new ones are made as a new file's
// are, and the verdicts are written again in their order, so the trigger fills the latest
// verdicts and the counts just as the runs themselves would have.
constexpr const char* kFrom2Aside = R"sql(
DROP INDEX IF EXISTS runs_account;
DROP INDEX IF EXISTS verdicts_run;
DROP INDEX IF EXISTS verdicts_item;
ALTER TABLE verdicts RENAME TO verdicts_v2;
ALTER TABLE runs RENAME TO runs_v2;
)sql";

constexpr const char* kFrom2Copy = R"sql(
INSERT INTO runs(id, account, started_at, ended_at, outcome)
  SELECT id, account, started_at, ended_at, outcome FROM runs_v2 ORDER BY id;
INSERT INTO verdicts(id, run_id, item_id, title, verdict, page, position, checked_at, evidence)
  SELECT id, run_id, item_id, title, verdict, page, position, checked_at, evidence
  FROM verdicts_v2 ORDER BY id;
DROP TABLE verdicts_v2;
DROP TABLE runs_v2;
)sql";

// Version 3 had neither rank of the latest verdicts' table: they are read once from the
// verdicts, and the trigger that keeps them from now on takes the old one's place.
constexpr const char* kFrom3 = R"sql(
ALTER TABLE latest_verdicts ADD COLUMN run_rank INTEGER;
ALTER TABLE latest_verdicts ADD COLUMN earlier_rank INTEGER;
UPDATE latest_verdicts SET
  run_rank = (SELECT v.rank FROM verdicts v
              WHERE v.item_id = latest_verdicts.item_id AND v.run_id = latest_verdicts.run_id
                AND v.rank IS NOT NULL ORDER BY v.id DESC LIMIT 1),
  earlier_rank = (SELECT v.rank FROM verdicts v JOIN runs r ON r.id = v.run_id
                  WHERE v.item_id = latest_verdicts.item_id
                    AND v.id < latest_verdicts.verdict_id
                    AND v.run_id <> latest_verdicts.run_id AND v.rank IS NOT NULL
                    AND r.account = latest_verdicts.account
                  ORDER BY v.id DESC LIMIT 1);
DROP TRIGGER verdicts_keep_latest;
)sql";

// Every message a run sent, or tried to send, per channel: what a failed delivery said is
// kept, so that nothing reported is lost with it.
constexpr const char* kAlerts = R"sql(
CREATE TABLE IF NOT EXISTS alerts(
  id INTEGER PRIMARY KEY,
  run_id INTEGER REFERENCES runs(id),
  account TEXT NOT NULL,
  channel TEXT NOT NULL,
  target TEXT,
  status TEXT NOT NULL CHECK(status IN ('sent', 'failed')),
  attempts INTEGER NOT NULL,
  sent_at TEXT NOT NULL,
  answer TEXT,
  subject TEXT NOT NULL,
  body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS alerts_run ON alerts(run_id);
)sql";

bool UpgradeTo4(SqliteDb& db, std::int64_t version) {
    if (version == 0) return db.Exec(kCreate) && db.Exec(kTrigger);
    if (version == 3) return db.Exec(kFrom3) && db.Exec(kTrigger);
    if (version == 1 && !db.Exec(kFrom1)) return false;
    return db.Exec(kFrom2Aside) && db.Exec(kCreate) && db.Exec(kTrigger) && db.Exec(kFrom2Copy);
}

bool Upgrade(SqliteDb& db, std::int64_t version) {
    if (version < 4 && !UpgradeTo4(db, version)) return false;
    return db.Exec(kAlerts);
}

}  // namespace

const char* const kLatestVerdictsSql =
    "SELECT l.item_id, coalesce(p.run_id, l.run_id), coalesce(p.checked_at, l.checked_at),"
    " coalesce(p.verdict, l.verdict), iif(p.id IS NULL, l.page, p.page),"
    " iif(p.id IS NULL, l.position, p.position), coalesce(p.title, l.title),"
    " iif(p.id IS NULL, l.evidence, p.evidence), iif(p.id IS NULL, l.reason, p.reason),"
    " iif(p.id IS NULL, l.rank, p.rank), iif(p.id IS NULL, l.searched_pages, p.searched_pages)"
    " FROM latest_verdicts l LEFT JOIN verdicts p"
    "  ON l.run_id = ?2 AND p.id = l.prev_verdict_id"
    " WHERE l.account = ?1 AND (l.run_id <> ?2 OR p.id IS NOT NULL)";

const char* const kLatestVerdictKeysSql =
    "SELECT l.item_id, coalesce(p.verdict, l.verdict)"
    " FROM latest_verdicts l LEFT JOIN verdicts p"
    "  ON l.run_id = ?2 AND p.id = l.prev_verdict_id"
    " WHERE l.account = ?1 AND (l.run_id <> ?2 OR p.id IS NOT NULL)";

const char* const kNewestVerdictKeysSql =
    "SELECT item_id, verdict FROM latest_verdicts WHERE account = ?1";

const char* const kLatestVerdictCountSql =
    "SELECT count(*) FROM latest_verdicts WHERE account = ?1";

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
    if (ok && *version < kHistoryVersion)
        ok = Upgrade(db, *version) &&
             db.Exec(("PRAGMA user_version = " + std::to_string(kHistoryVersion)).c_str());
    // Each open: an index added within this version is made once (a lookup when it is there).
    if (ok) ok = db.Exec(kIndexes);
    if (!ok || !db.Exec("COMMIT")) {
        // Taken before the rollback, which would put its own in its place.
        error = db.ErrorText();
        db.Exec("ROLLBACK");
        return SchemaResult::Failed;
    }
    return SchemaResult::Ready;
}

}  // namespace sorvane
