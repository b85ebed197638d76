// SPDX-License-Identifier: GPL-3.0-or-later
// The history file: its layout, its upgrade from earlier layouts, what it does with a
// broken file, and that a verdict is on file as soon as it was recorded.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/CodePageConverter.h"
#include "record/HistorySchema.h"
#include "record/HistoryStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::TempDir;

// Turns a UTF-8 literal into GBK, the encoding the store's API takes and gives back; the file
// itself holds UTF-8.
std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

// Every row gets the same checkedAt. The default page and position of 0 mean unknown, and the
// store writes them as NULL: the shielded row below, left at 0, is read back with NULL in both
// columns.
RowRecord Row(const std::string& id, const std::string& gbkTitle, Verdict verdict, int page = 0,
              int position = 0, std::string evidence = {}) {
    RowRecord r;
    r.item = ItemRecord{gbkTitle, "http://item.market.test/item.htm?id=" + id, id};
    r.verdict = verdict;
    r.page = page;
    r.position = position;
    r.checkedAt = "2026-03-01T08:00:00Z";
    r.evidence = std::move(evidence);
    return r;
}

// Raw access to the file, to see what the store wrote and to build old or broken files.
class RawDb {
public:
    // The store's background pruning may hold the write lock for a moment after a run ends.
    explicit RawDb(const std::string& path) {
        // sqlite3_open creates the file when it is missing, which is how the Write* helpers build
        // old or broken files from nothing.
        sqlite3_open(path.c_str(), &m_db);
        sqlite3_busy_timeout(m_db, 10000);
    }
    ~RawDb() { sqlite3_close(m_db); }
    bool Exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Every row of `sql`, columns joined by '|', NULL as "NULL".
    std::vector<std::string> Rows(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        // A query that cannot be prepared gives a single "ERROR …" row, so a comparison fails and
        // shows the message instead of passing on an empty list.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            rows.push_back(std::string("ERROR ") + sqlite3_errmsg(m_db));
            return rows;
        }
        // Any step result other than a row ends the list, whether the statement is done or failed.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (c) row += '|';
                // sqlite3_column_text returns a null pointer for SQL NULL, shown as "NULL";
                // numbers come back as their text, such as "45".
                const auto* text = sqlite3_column_text(stmt, c);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    std::string One(const std::string& sql) {
        auto rows = Rows(sql);
        return rows.empty() ? std::string() : rows[0];
    }

private:
    sqlite3* m_db = nullptr;
};

class HistoryStoreTest : public ::testing::Test {
protected:
    std::string Path() const { return m_dir.path() + HistoryStore::kFileName; }
    TempDir m_dir;
};

TEST_F(HistoryStoreTest, ANewFileHoldsEveryVerdictAsItsLayoutSays) {
    const std::string account = G("小雨服饰");
    const std::string title = G("春季新款 连衣裙, \"限量\"");
    {
        HistoryStore store(m_dir.path());
        ASSERT_TRUE(store.Open()) << store.Error();
        // A new run gets an id above 0; 0 is what a store that failed to open returns.
        const std::int64_t run = store.BeginRun(account, "timer");
        ASSERT_GT(run, 0);
        // Found on page 2 at place 5, overall rank 45, after searching 2 pages; all four numbers
        // must come back in the row below.
        RowRecord ranked = Row("520184730001", title, Verdict::Normal, 2, 5);
        ranked.rank = 45;
        ranked.searchedPages = 2;
        EXPECT_TRUE(store.RecordVerdict(run, ranked));
        EXPECT_TRUE(store.RecordVerdict(
            run, Row("520184730008", G("隐藏"), Verdict::Shielded, 0, 0, "/ev/8.html")));
        RowRecord failed = Row("520184730009", G("失败"), Verdict::Failed);
        failed.reason = G("连接超时");
        EXPECT_TRUE(store.RecordVerdict(run, failed));
        // The reason can be read back right after it is recorded, in GBK again.
        EXPECT_EQ(store.ItemHistory(account, "520184730009").at(0).reason, G("连接超时"));
        EXPECT_TRUE(
            store.RecordVerdict(run, Row("520184730010", G("重名"), Verdict::Duplicate, 1)));
        // A row with no verdict is refused and writes nothing: the file below holds four verdicts,
        // not five.
        EXPECT_FALSE(store.RecordVerdict(run, Row("520184730011", G("空"), Verdict::None)));
        EXPECT_TRUE(store.EndRun(run, RunOutcome::Stopped));
        // Ending a run id that does not exist is reported as a failure.
        EXPECT_FALSE(store.EndRun(run + 100, RunOutcome::Finished));
    }
    // The file is readable and writable by its owner only.
    struct stat st {};
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    RawDb db(Path());
    // Version 5 is the layout a new file gets, written in WAL journal mode.
    EXPECT_EQ(db.One("PRAGMA user_version"), "5");
    EXPECT_EQ(db.One("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(db.One("SELECT group_concat(name) FROM pragma_table_info('runs')"),
              "id,account,started_at,ended_at,outcome,trigger");
    EXPECT_EQ(db.One("SELECT group_concat(name) FROM pragma_table_info('verdicts')"),
              "id,run_id,item_id,title,verdict,page,position,checked_at,evidence,reason,rank,"
              "searched_pages");
    // Texts are UTF-8 in the file; unknown page, place, rank and reason are NULL.
    EXPECT_EQ(db.One("SELECT account, outcome, \"trigger\" FROM runs"), "小雨服饰|stopped|timer");
    // One row per recorded verdict, in the order recorded; evidence, reason, rank and searched
    // pages appear only where they were set.
    const std::vector<std::string> rows = {
        "520184730001|春季新款 连衣裙, \"限量\"|normal|2|5|NULL|NULL|45|2",
        "520184730008|隐藏|shielded|NULL|NULL|/ev/8.html|NULL|NULL|NULL",
        "520184730009|失败|failed|NULL|NULL|NULL|连接超时|NULL|NULL",
        "520184730010|重名|duplicate|1|NULL|NULL|NULL|NULL|NULL",
    };
    const char* columns =
        "item_id, title, verdict, page, position, evidence, reason, rank, "
        "searched_pages";
    EXPECT_EQ(db.Rows(std::string("SELECT ") + columns + " FROM verdicts ORDER BY id"), rows);
    // The latest verdicts carry the same, and every run its tally.
    EXPECT_EQ(db.Rows(std::string("SELECT ") + columns + " FROM latest_verdicts ORDER BY item_id"),
              rows);
    // run_counts keeps a tally per verdict kind of each run, one of each here; the refused None
    // verdict added nothing.
    EXPECT_EQ(db.Rows("SELECT verdict, count FROM run_counts ORDER BY verdict"),
              (std::vector<std::string>{"duplicate|1", "failed|1", "normal|1", "shielded|1"}));
    // Later verdicts and outcomes are already allowed; unknown ones are not.
    EXPECT_TRUE(
        db.Exec("INSERT INTO verdicts(run_id, item_id, title, verdict, checked_at) "
                "VALUES(1, 'x', 't', 'beyond_depth', 'now')"));
    // A verdict outside the allowed list is rejected by the table's check.
    EXPECT_FALSE(
        db.Exec("INSERT INTO verdicts(run_id, item_id, title, verdict, checked_at) "
                "VALUES(1, 'x', 't', 'maybe', 'now')"));
    // The outcome 'interrupted' is allowed even though no EndRun call wrote it.
    EXPECT_TRUE(db.Exec("UPDATE runs SET outcome = 'interrupted'"));
    // The lookups use an index, not a scan of every verdict.
    const std::string plan =
        db.One("EXPLAIN QUERY PLAN SELECT * FROM verdicts WHERE item_id = '1'");
    // The plan must name an index; a plan that scans the table fails here.
    EXPECT_NE(plan.find("USING INDEX"), std::string::npos) << plan;
}

TEST_F(HistoryStoreTest, LookupsGiveTheNewestVerdictPerItemOfOneAccount) {
    const std::string a = G("小雨服饰");
    const std::string b = "demo_seller";
    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    const auto first = store.BeginRun(a);
    RowRecord ranked = Row("1001", G("甲"), Verdict::Normal, 1, 3);
    ranked.rank = 3;
    store.RecordVerdict(first, ranked);
    store.RecordVerdict(first, Row("1002", G("乙"), Verdict::Shielded));
    store.EndRun(first, RunOutcome::Finished);
    const auto other = store.BeginRun(b);
    // The same item id under another account: latest verdicts are kept per account, so this Failed
    // does not show up for a.
    store.RecordVerdict(other, Row("1001", "same id, other account", Verdict::Failed));
    const auto second = store.BeginRun(a);
    // The second run of a is left open, with no EndRun, to stand for a run still under way.
    store.RecordVerdict(second, Row("1001", G("甲"), Verdict::Shielded));

    // 1001 shows the open run's Shielded, and 1002, not checked again, keeps the first run's
    // verdict.
    EXPECT_EQ(store.LatestVerdicts(a),
              (std::unordered_map<std::string, Verdict>{{"1001", Verdict::Shielded},
                                                        {"1002", Verdict::Shielded}}));
    // The run under way can leave itself out, so that it compares with the one before.
    EXPECT_EQ(store.LatestVerdicts(a, second),
              (std::unordered_map<std::string, Verdict>{{"1001", Verdict::Normal},
                                                        {"1002", Verdict::Shielded}}));
    EXPECT_EQ(store.LatestVerdicts(b).at("1001"), Verdict::Failed);
    EXPECT_TRUE(store.LatestVerdicts("nobody").empty());
    // A run that checks an item twice is still compared with the run before it.
    store.RecordVerdict(second, Row("1001", G("甲"), Verdict::Failed));
    const auto before = store.LatestEntries(a, second);
    EXPECT_EQ(before.at("1001").runId, first);
    EXPECT_EQ(before.at("1001").rank, 3);
    EXPECT_EQ(before.at("1001").position, 3);
    // Without the exclusion, the newest entry is the Failed just recorded.
    EXPECT_EQ(store.LatestEntries(a).at("1001").verdict, Verdict::Failed);
    store.RecordVerdict(second, Row("1001", G("甲"), Verdict::Shielded));

    // Runs come oldest first. The open run has an empty outcome, and its counts are failed 1 and
    // shielded 2, from the verdicts recorded at its three Record calls.
    const auto runs = store.Runs(a);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].id, first);
    EXPECT_EQ(runs[0].outcome, "finished");
    EXPECT_EQ(runs[0].counts, (std::map<std::string, int>{{"normal", 1}, {"shielded", 1}}));
    EXPECT_EQ(runs[1].outcome, "");
    EXPECT_EQ(runs[1].counts, (std::map<std::string, int>{{"failed", 1}, {"shielded", 2}}));

    // Four entries of 1001 for account a, newest first: the three of the second run and the one of
    // the first. The entry under account b is not among them.
    const auto history = store.ItemHistory(a, "1001");
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[0].runId, second);
    EXPECT_EQ(history[0].verdict, Verdict::Shielded);
    EXPECT_EQ(history[0].page, 0);
    EXPECT_EQ(history[3].runId, first);
    EXPECT_EQ(history[3].verdict, Verdict::Normal);
    EXPECT_EQ(history[3].page, 1);
    EXPECT_EQ(history[3].position, 3);
    EXPECT_EQ(history[3].rank, 3);
    EXPECT_EQ(history[3].title, G("甲"));
    EXPECT_EQ(history[3].checkedAt, "2026-03-01T08:00:00Z");
}

// Showing an account reads one row per item, never every verdict it ever had.
TEST_F(HistoryStoreTest, TheLatestVerdictsAreFoundWithoutReadingEveryVerdict) {
    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    RawDb db(Path());
    // Each of the three queries from the schema must use only SEARCH steps, by index or key; a
    // SCAN step anywhere fails the test.
    for (const char* sql : {kLatestVerdictsSql, kLatestVerdictKeysSql, kNewestVerdictKeysSql}) {
        const auto plan = db.Rows(std::string("EXPLAIN QUERY PLAN ") + sql);
        ASSERT_FALSE(plan.empty());
        for (const std::string& step : plan)
            EXPECT_NE(step.find("SEARCH"), std::string::npos) << step;  // no SCAN of a table
    }
}

// A version-1 file: the same tables without runs.outcome and verdicts.evidence.
void WriteVersion1(const std::string& path) {
    // Version 1 had no runs.outcome and no verdicts.evidence; the store must add both and keep the
    // existing row.
    RawDb db(path);
    ASSERT_TRUE(db.Exec(
        "CREATE TABLE runs(id INTEGER PRIMARY KEY, account TEXT NOT NULL, started_at TEXT NOT "
        "NULL, ended_at TEXT);"
        "CREATE TABLE verdicts(id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL REFERENCES "
        "runs(id), item_id TEXT NOT NULL, title TEXT NOT NULL, verdict TEXT NOT NULL, page "
        "INTEGER, position INTEGER, checked_at TEXT NOT NULL);"
        "INSERT INTO runs VALUES(1, '小雨服饰', '2025-01-01T00:00:00Z', '2025-01-01T00:01:00Z');"
        "INSERT INTO verdicts VALUES(1, 1, '1001', '旧标题', 'normal', 1, 2, "
        "'2025-01-01T00:00:30Z');"
        "PRAGMA user_version = 1;"));
}

TEST_F(HistoryStoreTest, EarlierFilesAreUpgradedAndKeepTheirVerdicts) {
    enum class Start { NoFile, EmptyFile, Version1 };
    // Three starting points: no file, a file of zero bytes, and a version-1 file with one old
    // verdict.
    for (const Start start : {Start::NoFile, Start::EmptyFile, Start::Version1}) {
        SCOPED_TRACE(static_cast<int>(start));
        TempDir dir;
        const std::string path = dir.path() + HistoryStore::kFileName;
        if (start == Start::EmptyFile) {
            // A zero-byte file is taken as an empty database, to be laid out rather than moved
            // aside, as the next check on MovedAside shows.
            ASSERT_TRUE(test::WriteFile(path, ""));
        }
        if (start == Start::Version1) WriteVersion1(path);
        {
            HistoryStore store(dir.path());
            ASSERT_TRUE(store.Open()) << store.Error();
            EXPECT_TRUE(store.MovedAside().empty());
            const auto run = store.BeginRun(G("小雨服饰"));
            EXPECT_TRUE(store.RecordVerdict(
                run, Row("1001", G("新标题"), Verdict::Shielded, 0, 0, "/ev/1001.html")));
            EXPECT_TRUE(store.EndRun(run, RunOutcome::Finished));
            const auto history = store.ItemHistory(G("小雨服饰"), "1001");
            // The version-1 verdict survives the upgrade, so 1001 has two entries, the new one
            // first.
            ASSERT_EQ(history.size(), start == Start::Version1 ? 2u : 1u);
            EXPECT_EQ(history[0].evidence, "/ev/1001.html");
            if (start == Start::Version1) {
                EXPECT_EQ(history[1].title, G("旧标题"));
                EXPECT_EQ(history[1].position, 2);
                // The evidence column added by the upgrade is NULL for old rows and reads back as
                // an empty string.
                EXPECT_TRUE(history[1].evidence.empty());
            }
        }
        RawDb db(path);
        EXPECT_EQ(db.One("PRAGMA user_version"), "5");
        EXPECT_EQ(db.One("SELECT count(*) FROM pragma_table_info('runs') WHERE name = 'outcome'"),
                  "1");
        // Whatever the start, the verdicts table ends with exactly two indexes.
        EXPECT_EQ(db.One("SELECT count(*) FROM pragma_index_list('verdicts')"), "2");
        EXPECT_EQ(db.One("SELECT outcome FROM runs ORDER BY id DESC"), "finished");
        // The alerts table exists and starts empty.
        EXPECT_EQ(db.One("SELECT count(*) FROM alerts"), "0");
        // A second open finds nothing left to do.
        HistoryStore again(dir.path());
        // Opening the upgraded file again must succeed.
        EXPECT_TRUE(again.Open()) << again.Error();
    }
}

// A file as version 2 wrote it: two runs of one account, one of another.
void WriteVersion2(const std::string& path) {
    // Runs 1 and 3 belong to the first account and are finished and stopped; run 2 of demo_seller
    // is still open. These rows feed the latest verdicts and counts that the upgrade must derive.
    RawDb db(path);
    ASSERT_TRUE(db.Exec(R"sql(
CREATE TABLE runs(id INTEGER PRIMARY KEY, account TEXT NOT NULL, started_at TEXT NOT NULL,
  ended_at TEXT, outcome TEXT CHECK(outcome IN ('finished', 'stopped', 'failed')));
CREATE TABLE verdicts(id INTEGER PRIMARY KEY, run_id INTEGER NOT NULL REFERENCES runs(id),
  item_id TEXT NOT NULL, title TEXT NOT NULL,
  verdict TEXT NOT NULL CHECK(verdict IN ('normal', 'duplicate', 'shielded', 'failed')),
  page INTEGER, position INTEGER, checked_at TEXT NOT NULL, evidence TEXT);
CREATE INDEX runs_account ON runs(account);
CREATE INDEX verdicts_run ON verdicts(run_id);
CREATE INDEX verdicts_item ON verdicts(item_id);
INSERT INTO runs VALUES(1, '小雨服饰', '2026-01-01T00:00:00Z', '2026-01-01T00:01:00Z', 'finished');
INSERT INTO runs VALUES(2, 'demo_seller', '2026-01-01T00:02:00Z', NULL, NULL);
INSERT INTO runs VALUES(3, '小雨服饰', '2026-01-02T00:00:00Z', '2026-01-02T00:01:00Z', 'stopped');
INSERT INTO verdicts VALUES(1, 1, '1001', '甲', 'normal', 1, 2, '2026-01-01T00:00:10Z', NULL);
INSERT INTO verdicts VALUES(2, 1, '1002', '乙', 'shielded', NULL, NULL, '2026-01-01T00:00:20Z',
  '/ev/1002.html');
INSERT INTO verdicts VALUES(3, 2, '1001', 'other', 'failed', NULL, NULL, '2026-01-01T00:02:10Z',
  NULL);
INSERT INTO verdicts VALUES(4, 3, '1001', '甲', 'shielded', NULL, NULL, '2026-01-02T00:00:10Z',
  NULL);
PRAGMA user_version = 2;
)sql"));
}

TEST_F(HistoryStoreTest, AVersion2FileGainsItsLatestVerdictsAndCounts) {
    WriteVersion2(Path());
    const std::string a = G("小雨服饰");
    {
        HistoryStore store(m_dir.path());
        ASSERT_TRUE(store.Open()) << store.Error();
        // Derived from the old rows. 1001's newest verdict is verdict 4 of run 3; 1002 keeps run
        // 1's verdict with its evidence. demo_seller's 1001 is not counted.
        const auto latest = store.LatestEntries(a);
        ASSERT_EQ(latest.size(), 2u);
        EXPECT_EQ(latest.at("1001").verdict, Verdict::Shielded);
        EXPECT_EQ(latest.at("1001").runId, 3);
        EXPECT_EQ(latest.at("1002").evidence, "/ev/1002.html");
        // What came before the newest run is known as well.
        const auto before = store.LatestEntries(a, 3);
        EXPECT_EQ(before.at("1001").verdict, Verdict::Normal);
        EXPECT_EQ(before.at("1001").position, 2);
        EXPECT_EQ(store.LatestVerdicts("demo_seller"),
                  (std::unordered_map<std::string, Verdict>{{"1001", Verdict::Failed}}));
        // Only this account's runs 1 and 3; run 1's counts are rebuilt from its two old verdicts.
        const auto runs = store.Runs(a);
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].counts, (std::map<std::string, int>{{"normal", 1}, {"shielded", 1}}));
        EXPECT_EQ(runs[1].outcome, "stopped");
        // New verdicts carry on from there.
        const auto run = store.BeginRun(a);
        // New run ids continue above the highest old one, 3.
        EXPECT_GT(run, 3);
        EXPECT_TRUE(store.RecordVerdict(run, Row("1002", G("乙"), Verdict::Normal, 1, 1)));
        EXPECT_EQ(store.LatestVerdicts(a).at("1002"), Verdict::Normal);
        EXPECT_EQ(store.ItemHistory(a, "1002").size(), 2u);
    }
    RawDb db(Path());
    EXPECT_EQ(db.One("PRAGMA user_version"), "5");
    // Four old verdicts plus the one just recorded.
    EXPECT_EQ(db.One("SELECT count(*) FROM verdicts"), "5");
    // No table, index or trigger whose name contains "v2" is left behind.
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_schema WHERE name LIKE '%v2%'"), "0");
    // An empty check means no verdict refers to a run that does not exist.
    EXPECT_EQ(db.One("PRAGMA foreign_key_check"), "");
}

TEST_F(HistoryStoreTest, AVersion4FileGainsItsAlerts) {
    const std::string a = G("小雨服饰");
    std::int64_t run = 0;
    {
        HistoryStore store(m_dir.path());
        ASSERT_TRUE(store.Open()) << store.Error();
        run = store.BeginRun(a, "scheduled");
        EXPECT_TRUE(store.RecordVerdict(run, Row("1001", G("甲"), Verdict::Normal, 1, 1)));
        EXPECT_TRUE(store.EndRun(run, RunOutcome::Finished));
    }
    {
        RawDb db(Path());
        // Turns a current file into a version-4 one by removing alerts and lowering the version.
        ASSERT_TRUE(db.Exec("DROP TABLE alerts; PRAGMA user_version = 4;"));
    }
    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    AlertRecord alert;
    alert.runId = run;
    alert.channel = "mail";
    alert.target = "boss@example.com";
    alert.attempts = 3;
    alert.answer = "451 mailbox busy";
    alert.subject = "小雨服饰：1个宝贝掉出搜索";
    alert.body = "1. 甲\n";
    // An alert whose sent flag is left unset is stored, and reads back as not sent.
    EXPECT_TRUE(store.RecordAlert(a, alert));
    // An alert with run id 0 is stored and read back with 0 as well.
    alert.runId = 0;  // a message of no run of its own
    alert.sent = true;
    EXPECT_TRUE(store.RecordAlert(a, alert));
    // Alerts of one account, in the order recorded; another account has none.
    const auto kept = store.Alerts(a);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].runId, run);
    EXPECT_FALSE(kept[0].sent);
    EXPECT_EQ(kept[0].answer, "451 mailbox busy");
    EXPECT_EQ(kept[1].runId, 0);
    EXPECT_TRUE(store.Alerts(G("别家")).empty());
    RawDb db(Path());
    EXPECT_EQ(db.One("PRAGMA user_version"), "5");
    EXPECT_EQ(db.One("SELECT account, \"trigger\", outcome FROM runs"),
              "小雨服饰|scheduled|finished");
    // In the file, the unsent alert's status is 'failed', alongside its channel and attempts.
    EXPECT_EQ(db.One("SELECT run_id, account, channel, status, attempts FROM alerts ORDER BY id"),
              std::to_string(run) + "|小雨服饰|mail|failed|3");
}

// A file as version 3 left it: no ranks with the latest verdicts, and a trigger that kept none.
TEST_F(HistoryStoreTest, AVersion3FileGainsTheRanksOfItsLatestVerdicts) {
    std::unordered_map<std::string, ItemRanks> expected;
    {
        HistoryStore store(m_dir.path());
        ASSERT_TRUE(store.Open()) << store.Error();
        // Ranks of items 1 and 2 in three runs, where 0 means not found and so Shielded. Item 1
        // goes 4, 0, 6: latest 6, earlier 4, because the 0 in between is skipped. Item 2 goes 9,
        // 7, 0: latest 0, earlier 7.
        const std::vector<std::vector<int>> runs = {{4, 9}, {0, 7}, {6, 0}};  // ranks of 2 items
        for (const auto& ranks : runs) {
            const auto run = store.BeginRun("shop");
            for (int i = 0; i < 2; ++i) {
                RowRecord r = Row(std::to_string(i + 1), "t",
                                  ranks[i] ? Verdict::Normal : Verdict::Shielded, ranks[i] ? 1 : 0);
                r.rank = ranks[i];
                store.RecordVerdict(run, r);
            }
            store.EndRun(run, RunOutcome::Finished);
        }
        // Ranks worked out by a current file, kept to compare with what the upgrade rebuilds.
        expected = store.Ranks("shop");
        ASSERT_EQ(expected.at("1").latest, 6);
        ASSERT_EQ(expected.at("1").earlier, 4);  // the run between found it nowhere
        ASSERT_EQ(expected.at("2").latest, 0);
        ASSERT_EQ(expected.at("2").earlier, 7);
    }
    {
        RawDb db(Path());
        // Makes a version-3 file: latest_verdicts loses its two rank columns, and the trigger goes
        // back to one that fills neither.
        ASSERT_TRUE(db.Exec(R"sql(
DROP TRIGGER verdicts_keep_latest;
ALTER TABLE latest_verdicts DROP COLUMN run_rank;
ALTER TABLE latest_verdicts DROP COLUMN earlier_rank;
CREATE TRIGGER verdicts_keep_latest AFTER INSERT ON verdicts BEGIN
  INSERT INTO latest_verdicts(account, item_id, run_id, verdict_id, title, verdict, page,
      position, checked_at, evidence, reason, rank, searched_pages, prev_verdict_id)
    SELECT r.account, NEW.item_id, NEW.run_id, NEW.id, NEW.title, NEW.verdict, NEW.page,
      NEW.position, NEW.checked_at, NEW.evidence, NEW.reason, NEW.rank, NEW.searched_pages, NULL
    FROM runs r WHERE r.id = NEW.run_id
  ON CONFLICT(account, item_id) DO UPDATE SET
    prev_verdict_id = CASE WHEN run_id = excluded.run_id THEN prev_verdict_id
                           ELSE verdict_id END,
    run_id = excluded.run_id, verdict_id = excluded.verdict_id, title = excluded.title,
    verdict = excluded.verdict, page = excluded.page, position = excluded.position,
    checked_at = excluded.checked_at, evidence = excluded.evidence, reason = excluded.reason,
    rank = excluded.rank, searched_pages = excluded.searched_pages
  WHERE excluded.verdict_id > verdict_id;
  INSERT INTO run_counts(run_id, verdict, count) VALUES(NEW.run_id, NEW.verdict, 1)
  ON CONFLICT(run_id, verdict) DO UPDATE SET count = count + 1;
END;
PRAGMA user_version = 3;
)sql"));
    }
    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    // The upgrade has to rebuild latest, earlier and before from the verdicts themselves, giving
    // exactly what the current layout had.
    const auto ranks = store.Ranks("shop");
    ASSERT_EQ(ranks.size(), expected.size());
    for (const auto& [id, r] : expected) {
        EXPECT_EQ(ranks.at(id).latest, r.latest) << id;
        EXPECT_EQ(ranks.at(id).earlier, r.earlier) << id;
        EXPECT_EQ(ranks.at(id).before, r.before) << id;
    }
    // And the new trigger carries on: a fourth run finds item 2 at 3, after 7.
    const auto run = store.BeginRun("shop");
    // Item 2's latest rank was 0, so the new rank 3 makes 7, the last rank found, its earlier one.
    RowRecord r = Row("2", "t", Verdict::Normal, 1);
    r.rank = 3;
    store.RecordVerdict(run, r);
    EXPECT_EQ(store.Ranks("shop").at("2").earlier, 7);
    RawDb db(Path());
    EXPECT_EQ(db.One("PRAGMA user_version"), "5");
}

TEST_F(HistoryStoreTest, AFileFromALaterVersionIsLeftAlone) {
    {
        RawDb db(Path());
        ASSERT_TRUE(db.Exec("CREATE TABLE future(x); PRAGMA user_version = 7;"));
    }
    HistoryStore store(m_dir.path());
    // A newer layout is not opened, and the error names it as coming from a newer version.
    EXPECT_FALSE(store.Open());
    EXPECT_NE(GbkToUtf8(store.Error()).find("较新版本"), std::string::npos);
    // A store that failed to open starts no run.
    EXPECT_EQ(store.BeginRun("a"), 0);
    RawDb db(Path());
    EXPECT_EQ(db.One("PRAGMA user_version"), "7");
    // The file is left as it was: still version 7, with no runs table added.
    EXPECT_EQ(db.One("SELECT count(*) FROM sqlite_master WHERE name = 'runs'"), "0");
}

// A database whose pages past the first were overwritten: it opens, but fails its check.
void WriteDamaged(const std::string& path) {
    {
        // 2000 random 40-character rows plus their index make a file well past four 4096-byte
        // pages.
        RawDb db(path);
        ASSERT_TRUE(db.Exec("CREATE TABLE t(a TEXT); CREATE INDEX t_a ON t(a);"));
        ASSERT_TRUE(
            db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 2000) INSERT INTO t SELECT hex(randomblob(20)) FROM n;"));
    }
    std::string bytes = test::ReadFile(path);
    ASSERT_GT(bytes.size(), 4096u * 4);
    // Every 97th byte from offset 8192 onward is overwritten, leaving the first two pages whole,
    // so the file still opens and only a full check finds the damage.
    for (std::size_t i = 4096 * 2; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(0xA5);
    ASSERT_TRUE(test::WriteFile(path, bytes));
}

// A file that is no database is found at once; damage deeper in is only read by the whole
// file's check, which runs when the user asks for it (reading every page on each start
// would make a year of history slow to open).
TEST_F(HistoryStoreTest, ABrokenFileIsMovedAsideAndANewOneBegun) {
    // foundOnOpen tells whether Open itself already finds the damage and moves the file aside.
    struct Case {
        const char* name;
        void (*make)(const std::string& path);
        bool foundOnOpen;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const std::string& p) { test::WriteFile(p, std::string(5000, 'x') + "garbage"); },
         true},
        {"fails its check", WriteDamaged, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path() + HistoryStore::kFileName;
        c.make(path);
        const std::string before = test::ReadFile(path);
        HistoryStore store(dir.path());
        ASSERT_TRUE(store.Open()) << store.Error();
        // MovedAside is set by Open only in the case Open can detect.
        EXPECT_EQ(store.MovedAside().empty(), !c.foundOnOpen);
        if (!c.foundOnOpen) {
            // Verify reads every page, finds the damage, moves the file aside and starts a new
            // one, returning true since the store is usable again.
            EXPECT_TRUE(store.Verify()) << store.Error();
        }
        const std::string aside = store.MovedAside();
        ASSERT_FALSE(aside.empty());
        // The file moved aside keeps the history file's path followed by ".corrupt-" and a suffix.
        EXPECT_EQ(aside.rfind(path + ".corrupt-", 0), 0u) << aside;
        if (c.foundOnOpen) {
            // The unreadable file is moved aside unchanged, byte for byte.
            EXPECT_EQ(test::ReadFile(aside), before);  // kept as it was
        }
        const auto run = store.BeginRun("a");
        EXPECT_TRUE(store.RecordVerdict(run, Row("1", "t", Verdict::Normal, 1)));
        EXPECT_EQ(store.LatestVerdicts("a").size(), 1u);
        // A sound file passes the check and stays.
        EXPECT_TRUE(store.Verify());
        EXPECT_TRUE(store.MovedAside().empty());
        EXPECT_EQ(store.LatestVerdicts("a").size(), 1u);
    }
}

// Damage that lies in an index alone is repaired: the index is made anew from its table and
// the history stays where it is, every verdict kept.
TEST_F(HistoryStoreTest, ADamagedIndexIsRebuiltAndTheHistoryKept) {
    {
        HistoryStore store(m_dir.path());
        ASSERT_TRUE(store.Open()) << store.Error();
        const auto run = store.BeginRun("a");
        for (const char* id : {"1", "2", "3"})
            ASSERT_TRUE(store.RecordVerdict(run, Row(id, "t", Verdict::Normal, 1, 1)));
        ASSERT_TRUE(store.EndRun(run, RunOutcome::Finished));
    }
    int root = 0, pageSize = 0;
    {
        RawDb db(Path());
        // Truncating the WAL moves every change into the main file, so the byte edits below hit
        // the data that is actually read.
        ASSERT_TRUE(db.Exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        // Root page of the index on item_id. Pages are numbered from 1, so with root 5 and page
        // size 4096 the page starts at byte (5 − 1) × 4096 = 16384.
        root = std::stoi(db.One("SELECT rootpage FROM sqlite_schema WHERE name = 'verdicts_item'"));
        pageSize = std::stoi(db.One("PRAGMA page_size"));
    }
    std::string bytes = test::ReadFile(Path());
    const std::size_t page =
        static_cast<std::size_t>(root - 1) * static_cast<std::size_t>(pageSize);
    ASSERT_LE(page + static_cast<std::size_t>(pageSize), bytes.size());
    // Keeps the page's first 8 bytes and fills the rest with 0xFF, so the damage stays within this
    // one index page.
    for (std::size_t i = page + 8; i < page + static_cast<std::size_t>(pageSize); ++i)
        bytes[i] = static_cast<char>(0xFF);
    ASSERT_TRUE(test::WriteFile(Path(), bytes));

    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    // Verify finds the broken index, rebuilds it from the verdicts table and keeps the file in
    // place, so nothing is moved aside.
    EXPECT_TRUE(store.Verify()) << store.Error();
    EXPECT_TRUE(store.MovedAside().empty()) << store.MovedAside();
    EXPECT_EQ(store.LatestVerdicts("a").size(), 3u);
    EXPECT_EQ(store.ItemHistory("a", "2").size(), 1u);
    // And it takes new runs.
    const auto run = store.BeginRun("a");
    EXPECT_TRUE(store.RecordVerdict(run, Row("4", "t", Verdict::Normal, 1, 1)));
    EXPECT_TRUE(store.EndRun(run, RunOutcome::Finished));
    RawDb db(Path());
    // After the rebuild and a new run, the file passes SQLite's quick check and holds all four
    // verdicts.
    EXPECT_EQ(db.One("PRAGMA quick_check"), "ok");
    EXPECT_EQ(db.One("SELECT count(*) FROM verdicts"), "4");
}

// A run whose program was killed is marked interrupted the next time the history is opened,
// ended at its last verdict; a run under way in another program is left alone.
TEST_F(HistoryStoreTest, ARunCutShortIsMarkedInterruptedWhenTheHistoryIsNextOpened) {
    // The child writes one byte to this pipe once its verdict is flushed, so the parent checks the
    // file only after that point.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto* store = new HistoryStore(m_dir.path());  // never destroyed: the process dies
        if (!store->Open()) ::_exit(3);
        const auto run = store->BeginRun("killed");
        RowRecord last = Row("1", "t", Verdict::Normal, 1, 1);
        last.checkedAt = "2026-03-01T08:05:00Z";
        // Flush commits the batched verdict now, so the last verdict's time is on file before the
        // child is killed.
        if (!store->RecordVerdict(run, last) || !store->Flush()) ::_exit(4);
        const char told = 1;
        if (::write(ready[1], &told, 1) != 1) ::_exit(5);
        // Waits for the signal with its run still open.
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char told = 0;
    ASSERT_EQ(::read(ready[0], &told, 1), 1);
    ::close(ready[0]);
    {
        // Opened while the run is under way: it stays open.
        HistoryStore other(m_dir.path());
        ASSERT_TRUE(other.Open()) << other.Error();
        const auto runs = other.Runs("killed");
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].outcome, "");
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child must have died from the signal, not by exiting on its own.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;

    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    const auto runs = store.Runs("killed");
    ASSERT_EQ(runs.size(), 1u);
    // Once its program is dead the run is marked interrupted, with its end taken from the
    // checkedAt of its last verdict.
    EXPECT_EQ(runs[0].outcome, "interrupted");
    EXPECT_EQ(runs[0].endedAt, "2026-03-01T08:05:00Z");
    // A run of this program ends as it says, and leaves no lock behind.
    const auto run = store.BeginRun("killed");
    EXPECT_TRUE(store.EndRun(run, RunOutcome::Finished));
    // No entry in the folder may keep ".run-" in its name after the run ends.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".run-"), std::string::npos)
            << entry.path();
}

TEST_F(HistoryStoreTest, AFolderThatCannotHoldTheFileTurnsHistoryOff) {
    // The folder does not exist, so the file cannot be created.
    HistoryStore store(m_dir.path() + "missing/folder/");
    EXPECT_FALSE(store.Open());
    const std::string error = GbkToUtf8(store.Error());
    // The error names the path it tried.
    EXPECT_NE(error.find("missing/folder/history.sqlite"), std::string::npos) << error;
    // After a failed Open, every call fails without a crash: no run id, false from each write, and
    // empty lookups.
    EXPECT_EQ(store.BeginRun("a"), 0);
    EXPECT_FALSE(store.RecordVerdict(1, Row("1", "t", Verdict::Normal)));
    EXPECT_FALSE(store.EndRun(1, RunOutcome::Finished));
    EXPECT_TRUE(store.LatestVerdicts("a").empty());
}

// A child that records verdicts until it is killed with SIGKILL, telling the parent after each
// one. Verdicts are committed in batches: what the child recorded more than half a second
// before it died must be on file, and the latest-verdict table must agree with the verdicts.
TEST_F(HistoryStoreTest, AKilledProgramLosesAtMostItsLastHalfSecond) {
    using Clock = std::chrono::steady_clock;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        auto* store = new HistoryStore(m_dir.path());  // never destroyed: the process dies
        if (!store->Open()) ::_exit(3);
        const auto run = store->BeginRun("killed");
        // Item ids cycle through 100000 to 100049 (i % 50), with every third verdict Shielded, so
        // items are checked again and again.
        for (int i = 1;; ++i) {
            // A few items over and over, as a run that checks some of them again.
            if (!store->RecordVerdict(run, Row(std::to_string(100000 + i % 50), "t",
                                               i % 3 ? Verdict::Normal : Verdict::Shielded, 1)))
                ::_exit(4);
            // The count of verdicts recorded so far, which the parent stamps with the time it
            // arrives.
            const std::int32_t told = i;
            if (::write(pipeFds[1], &told, sizeof told) != sizeof told) ::_exit(5);
            ::usleep(1000);
        }
    }
    ::close(pipeFds[1]);
    std::vector<std::pair<int, Clock::time_point>> told;
    const auto start = Clock::now();
    std::int32_t n = 0;
    // Collects counts for 1.5 s before the kill.
    while (Clock::now() - start < std::chrono::milliseconds(1500) &&
           ::read(pipeFds[0], &n, sizeof n) == sizeof n)
        told.emplace_back(n, Clock::now());
    const auto killedAt = Clock::now();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_GT(told.size(), 100u);

    int mustHave = 0;
    // The highest count told more than 500 ms before the kill; for example, a count of 600 that
    // arrived at 900 ms, with the kill at 1500 ms, must be on file.
    for (const auto& [i, at] : told)
        if (killedAt - at > std::chrono::milliseconds(500)) mustHave = i;
    ASSERT_GT(mustHave, 0);
    RawDb db(Path());
    const int onFile = std::stoi(db.One("SELECT count(*) FROM verdicts"));
    EXPECT_GE(onFile, mustHave);
    // At most one more than was told: a verdict may be recorded and committed before its count was
    // written to the pipe.
    EXPECT_LE(onFile, static_cast<int>(told.size()) + 1);
    // Each latest row must point at its item's newest verdict; all rows belong to one account, so
    // item_id alone picks the row.
    EXPECT_EQ(db.One("SELECT count(*) FROM latest_verdicts l WHERE verdict_id <> (SELECT max(id) "
                     "FROM verdicts v WHERE v.item_id = l.item_id)"),
              "0");
    // The counts add up to the number of verdicts, so tallies and verdicts were committed
    // together.
    EXPECT_EQ(db.One("SELECT sum(count) FROM run_counts"), std::to_string(onFile));
    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    // All 50 items cycled through appear among the latest verdicts.
    EXPECT_EQ(store.LatestVerdicts("killed").size(), 50u);
}

// Runs of long ago keep their counts and the changes of each item; recent runs keep all.
TEST_F(HistoryStoreTest, PruningKeepsEveryRunAndEachChangeOfAnOldVerdict) {
    const std::string a = "shop_a";
    HistoryStore store(m_dir.path());
    ASSERT_TRUE(store.Open()) << store.Error();
    struct Step {
        int daysAgo;
        const char* account;
        Verdict x;  // item 1 (in both accounts)
        int rankX;
        Verdict y;  // item 2
    };
    const Verdict N = Verdict::Normal, S = Verdict::Shielded;
    // Item 1 of shop_a: normal at rank 3, 3 and 5, then shielded three times in old runs and in
    // the two recent runs (10 and 5 days ago). Item 2 stays normal. shop_b has one old run, with
    // item 1 only.
    const std::vector<Step> steps = {
        {300, "shop_a", N, 3, N}, {295, "shop_b", S, 0, N}, {290, "shop_a", N, 3, N},
        {280, "shop_a", N, 5, N}, {270, "shop_a", S, 0, N}, {260, "shop_a", S, 0, N},
        {10, "shop_a", S, 0, N},  {5, "shop_a", S, 0, N},
    };
    RawDb db(Path());
    for (const Step& step : steps) {
        const auto run = store.BeginRun(step.account);
        // Page 1 for Normal and 0 otherwise, so a shielded item has no page.
        RowRecord x = Row("1", "x", step.x, step.x == N ? 1 : 0);
        x.rank = step.rankX;
        store.RecordVerdict(run, x);
        if (std::string(step.account) == a) store.RecordVerdict(run, Row("2", "y", step.y, 1));
        store.EndRun(run, RunOutcome::Finished);
        // Dates the run back by its days once it has ended, since runs always start now.
        ASSERT_TRUE(
            db.Exec("UPDATE runs SET started_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-" +
                    std::to_string(step.daysAgo) + " days') WHERE id = " + std::to_string(run)));
    }
    // (run, item, verdict, rank) of account a, oldest first.
    const std::string kept =
        "SELECT group_concat(k, ' ') FROM (SELECT v.run_id || ':' || v.item_id || ':' || "
        "v.verdict || coalesce(':' || v.rank, '') AS k FROM verdicts v JOIN runs r ON r.id = "
        "v.run_id WHERE r.account = 'shop_a' ORDER BY v.id)";
    const auto runsBefore = store.Runs(a);
    // Runs older than 180 days keep only verdicts that differ from the item's previous one in
    // verdict or rank. Item 1: run 3 repeats normal rank 3 and goes; run 4's rank 5 and run 5's
    // shielded stay; run 6 repeats shielded and goes. Item 2 keeps only its first verdict.
    ASSERT_TRUE(store.PruneNow(180)) << store.Error();
    EXPECT_EQ(db.One(kept),
              "1:1:normal:3 1:2:normal "    // each item's first verdict
              "4:1:normal:5 5:1:shielded "  // the rank moved; the verdict moved
              "7:1:shielded 7:2:normal 8:1:shielded 8:2:normal");  // recent: all
    // shop_b's only verdict is that item's first, so it stays.
    EXPECT_EQ(db.One("SELECT group_concat(v.verdict) FROM verdicts v JOIN runs r ON r.id = "
                     "v.run_id WHERE r.account = 'shop_b'"),
              "shielded");
    // Every run and its counts stay, and so does what the latest verdicts point at.
    const auto runsAfter = store.Runs(a);
    // All seven shop_a runs remain, with counts unchanged, since the counts do not depend on the
    // verdict rows pruning removes.
    ASSERT_EQ(runsAfter.size(), 7u);
    for (std::size_t i = 0; i < runsAfter.size(); ++i) {
        EXPECT_EQ(runsAfter[i].counts, runsBefore[i].counts) << i;
        EXPECT_EQ(runsAfter[i].outcome, "finished");
    }
    // The latest entry before run 8 is still found in run 7.
    EXPECT_EQ(store.LatestEntries(a, 8).at("1").runId, 7);
    // Item 1 keeps runs 1, 4, 5, 7 and 8.
    EXPECT_EQ(store.ItemHistory(a, "1").size(), 5u);
    // Pruning again finds nothing more to take; a longer keep takes nothing at all.
    ASSERT_TRUE(store.PruneNow(180));
    ASSERT_TRUE(store.PruneNow(1000));
    // Eight verdicts of shop_a and one of shop_b: nothing more was taken.
    EXPECT_EQ(db.One("SELECT count(*) FROM verdicts"), "9");
}

// The window and the console writing the same file at once: one waits for the other.
TEST_F(HistoryStoreTest, TwoProgramsWritingAtOnceLoseNothing) {
    // Each child records 150 verdicts in one run.
    constexpr int kEach = 150;
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The store is closed (its pruning joined) before the child ends, as a program's is.
            const int code = [&] {
                HistoryStore store(m_dir.path());
                if (!store.Open()) return 3;
                // Each child uses its own account, shop0 or shop1.
                const auto run = store.BeginRun("shop" + std::to_string(p));
                for (int i = 0; i < kEach; ++i)
                    if (!store.RecordVerdict(run, Row(std::to_string(i), "t", Verdict::Normal, 1)))
                        return 4;
                return store.EndRun(run, RunOutcome::Finished) ? 0 : 5;
            }();
            ::_exit(code);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // Both children exited with 0, so every write and EndRun succeeded.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    RawDb db(Path());
    // Both runs' verdicts are all on file: 2 × 150.
    EXPECT_EQ(db.One("SELECT count(*) FROM verdicts"), std::to_string(2 * kEach));
    EXPECT_EQ(db.One("SELECT count(*) FROM runs WHERE outcome = 'finished'"), "2");
}

}  // namespace
}  // namespace sorvane
