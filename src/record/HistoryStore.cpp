// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/HistoryStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "common/CodePageConverter.h"
#include "record/HistorySchema.h"
#include "record/RecordTexts.h"
#include "record/SqliteDb.h"

namespace sorvane {
namespace {

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Owner-only before SQLite first opens it: its -wal and -shm files take the same mode.
bool CreateOwnerOnly(const std::string& path, std::string& reason) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

std::optional<std::int64_t> OrNull(int value) {
    if (value <= 0) return std::nullopt;
    return value;
}

}  // namespace

std::string_view RunOutcomeKey(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Finished:
            return "finished";
        case RunOutcome::Stopped:
            return "stopped";
        case RunOutcome::Interrupted:
            return "interrupted";
        case RunOutcome::Failed:
            break;
    }
    return "failed";
}

HistoryStore::HistoryStore(std::string profileDir) : m_profileDir(std::move(profileDir)) {
    if (!m_profileDir.empty() && m_profileDir.back() != '/') m_profileDir += '/';
}

HistoryStore::~HistoryStore() {
    m_insertVerdict.reset();  // finalized before its connection closes
    m_db.reset();
}

const std::string& HistoryStore::Error() const { return m_error; }

std::string HistoryStore::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

bool HistoryStore::Fail(const std::string& text) const {
    m_error = text;
    return false;
}

bool HistoryStore::FailDb(const std::string& what) const {
    return Fail(Utf8ToGbk(what) + ": " + Utf8ToGbk(m_db->ErrorText()));
}

bool HistoryStore::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_error.clear();
    m_movedAside.clear();
    const bool ok = OpenLocked();
    if (!ok) {
        m_insertVerdict.reset();
        m_db.reset();
    }
    return ok;
}

bool HistoryStore::OpenLocked() {
    m_insertVerdict.reset();
    const std::string path = Path();
    // A corrupt file is moved aside once; a second failure is no longer the file's.
    for (int attempt = 0;; ++attempt) {
        Health health = OpenConnection(path);
        if (health == Health::Good) health = PrepareSchema(path);
        if (health == Health::Good) break;
        if (health == Health::Failed || attempt > 0) return false;
        m_db.reset();
        if (!MoveAside(path)) return false;
    }
    m_db->Exec("PRAGMA foreign_keys = ON");
    SqliteStatement insert = m_db->Prepare(
        "INSERT INTO verdicts(run_id, item_id, title, verdict, page, position, checked_at, "
        "evidence, reason, rank, searched_pages) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!insert) return Fail(TextHistoryOpenFailed(path, m_db->ErrorText()));
    m_insertVerdict = std::make_unique<SqliteStatement>(std::move(insert));
    return true;
}

HistoryStore::Health HistoryStore::OpenConnection(const std::string& path) {
    std::string reason;
    if (!CreateOwnerOnly(path, reason)) {
        Fail(TextHistoryOpenFailed(path, reason));
        return Health::Failed;
    }
    m_db = std::make_unique<SqliteDb>();
    if (!m_db->Open(path)) {
        Fail(TextHistoryOpenFailed(path, m_db->ErrorText()));
        return Health::Failed;
    }
    m_db->SetBusyTimeout(kBusyTimeoutMs);
    // Reading the schema is the first touch of the file: garbage fails here.
    if (!m_db->QueryInt("SELECT count(*) FROM sqlite_schema")) {
        const int code = m_db->ErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return Health::Corrupt;
        Fail(TextHistoryOpenFailed(path, m_db->ErrorText()));
        return Health::Failed;
    }
    // WAL: the window and the console read while the other writes. NORMAL sync keeps every
    // committed verdict across a killed program; only a power cut may take the last few.
    m_db->Exec("PRAGMA journal_mode = WAL");
    m_db->Exec("PRAGMA synchronous = NORMAL");
    return Health::Good;
}

HistoryStore::Health HistoryStore::PrepareSchema(const std::string& path) {
    std::string reason;
    switch (PrepareHistorySchema(*m_db, reason)) {
        case SchemaResult::Ready:
            return Health::Good;
        case SchemaResult::Newer:
            Fail(TextHistoryNewer(path));
            return Health::Failed;
        case SchemaResult::Failed:
            break;
    }
    // Only a failure makes the whole file worth reading: was it the file's?
    if (Check() == Health::Corrupt) return Health::Corrupt;
    Fail(TextHistoryOpenFailed(path, reason));
    return Health::Failed;
}

HistoryStore::Health HistoryStore::Check() {
    const std::optional<std::string> check = m_db->QueryText("PRAGMA quick_check");
    if (!check) {
        const int code = m_db->ErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return Health::Corrupt;
        FailDb("quick_check");
        return Health::Failed;
    }
    return *check == "ok" ? Health::Good : Health::Corrupt;
}

bool HistoryStore::Verify() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_movedAside.clear();
    if (!m_db) return Fail(TextHistoryClosed());
    switch (Check()) {
        case Health::Good:
            return true;
        case Health::Failed:
            return false;
        case Health::Corrupt:
            break;
    }
    m_insertVerdict.reset();
    m_db.reset();
    const bool ok = MoveAside(Path()) && OpenLocked();
    if (!ok) {
        m_insertVerdict.reset();
        m_db.reset();
    }
    return ok;
}

bool HistoryStore::MoveAside(const std::string& path) {
    std::string aside = path + ".corrupt-" + UtcNowStamp();
    for (int n = 2; Exists(aside); ++n)
        aside = path + ".corrupt-" + UtcNowStamp() + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        return Fail(TextHistoryOpenFailed(path, std::strerror(errno)));
    // The log belongs to the old file; replayed into the new one it would do harm.
    std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    m_movedAside = aside;
    return true;
}

std::int64_t HistoryStore::BeginRun(const std::string& account, const std::string& trigger) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return Fail(TextHistoryClosed()), 0;
    SqliteStatement stmt =
        m_db->Prepare("INSERT INTO runs(account, started_at, \"trigger\") VALUES(?1, ?2, ?3)");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account)) || !stmt.Bind(2, UtcNowIso8601()) ||
        (trigger.empty() ? !stmt.Bind(3, std::optional<std::int64_t>())
                         : !stmt.Bind(3, trigger)) ||
        stmt.Step() != SQLITE_DONE)
        return FailDb("BeginRun"), 0;
    return m_db->LastInsertId();
}

bool HistoryStore::RecordVerdict(std::int64_t runId, const RowRecord& record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db || !m_insertVerdict) return Fail(TextHistoryClosed());
    if (record.verdict == Verdict::None) return Fail(TextHistoryNoVerdict());
    SqliteStatement& stmt = *m_insertVerdict;
    const std::optional<std::int64_t> none;
    const bool bound =
        stmt.Bind(1, runId) && stmt.Bind(2, record.item.id) &&
        stmt.Bind(3, GbkToUtf8(record.item.name)) &&
        stmt.Bind(4, std::string(VerdictKey(record.verdict))) &&
        stmt.Bind(5, OrNull(record.page)) &&
        stmt.Bind(6, record.page > 0 ? OrNull(record.position) : std::nullopt) &&
        stmt.Bind(7, record.checkedAt.empty() ? UtcNowIso8601() : record.checkedAt) &&
        (record.evidence.empty() ? stmt.Bind(8, none) : stmt.Bind(8, record.evidence)) &&
        (record.reason.empty() ? stmt.Bind(9, none) : stmt.Bind(9, GbkToUtf8(record.reason))) &&
        stmt.Bind(10, OrNull(record.rank)) && stmt.Bind(11, OrNull(record.searchedPages));
    // Autocommit: the verdict is on file when this returns.
    const bool ok = bound && stmt.Step() == SQLITE_DONE;
    if (!ok) FailDb("RecordVerdict");
    stmt.Reset();
    return ok;
}

bool HistoryStore::EndRun(std::int64_t runId, RunOutcome outcome) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return Fail(TextHistoryClosed());
    SqliteStatement stmt =
        m_db->Prepare("UPDATE runs SET ended_at = ?1, outcome = ?2 WHERE id = ?3");
    if (!stmt || !stmt.Bind(1, UtcNowIso8601()) ||
        !stmt.Bind(2, std::string(RunOutcomeKey(outcome))) || !stmt.Bind(3, runId) ||
        stmt.Step() != SQLITE_DONE)
        return FailDb("EndRun");
    if (m_db->Changes() != 1) return Fail("EndRun: no run " + std::to_string(runId));
    return true;
}

std::unordered_map<std::string, Verdict> HistoryStore::LatestVerdicts(
    const std::string& account, std::int64_t exceptRun) const {
    std::unordered_map<std::string, Verdict> latest;
    for (auto& [item, entry] : LatestEntries(account, exceptRun))
        if (entry.verdict != Verdict::None) latest.emplace(item, entry.verdict);
    return latest;
}

std::unordered_map<std::string, HistoryEntry> HistoryStore::LatestEntries(
    const std::string& account, std::int64_t exceptRun) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unordered_map<std::string, HistoryEntry> latest;
    if (!m_db) return Fail(TextHistoryClosed()), latest;
    SqliteStatement stmt = m_db->Prepare(kLatestVerdictsSql);
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account)) || !stmt.Bind(2, exceptRun))
        return FailDb("LatestVerdicts"), latest;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.runId = stmt.Int(1);
        entry.checkedAt = stmt.Text(2);
        VerdictFromKey(stmt.Text(3), entry.verdict);  // a verdict of a later build reads None
        entry.page = static_cast<int>(stmt.Int(4));   // NULL reads as 0
        entry.position = static_cast<int>(stmt.Int(5));
        entry.title = Utf8ToGbk(stmt.Text(6));
        entry.evidence = stmt.Text(7);
        entry.reason = Utf8ToGbk(stmt.Text(8));
        entry.rank = static_cast<int>(stmt.Int(9));
        entry.searchedPages = static_cast<int>(stmt.Int(10));
        latest.emplace(stmt.Text(0), std::move(entry));
    }
    if (rc != SQLITE_DONE) FailDb("LatestVerdicts");
    return latest;
}

std::vector<HistoryRun> HistoryStore::Runs(const std::string& account) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HistoryRun> runs;
    if (!m_db) return Fail(TextHistoryClosed()), runs;
    SqliteStatement stmt = m_db->Prepare(
        "SELECT r.id, r.started_at, r.ended_at, r.outcome, r.\"trigger\", c.verdict, c.count"
        " FROM runs r LEFT JOIN run_counts c ON c.run_id = r.id"
        " WHERE r.account = ?1 ORDER BY r.id, c.verdict");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account))) return FailDb("Runs"), runs;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        if (runs.empty() || runs.back().id != stmt.Int(0)) {
            HistoryRun run;
            run.id = stmt.Int(0);
            run.startedAt = stmt.Text(1);
            run.endedAt = stmt.Text(2);
            run.outcome = stmt.Text(3);
            run.trigger = stmt.Text(4);
            runs.push_back(std::move(run));
        }
        if (!stmt.IsNull(5)) runs.back().counts[stmt.Text(5)] = static_cast<int>(stmt.Int(6));
    }
    if (rc != SQLITE_DONE) FailDb("Runs");
    return runs;
}

std::vector<HistoryEntry> HistoryStore::ItemHistory(const std::string& account,
                                                    const std::string& itemId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HistoryEntry> entries;
    if (!m_db) return Fail(TextHistoryClosed()), entries;
    SqliteStatement stmt = m_db->Prepare(
        "SELECT v.run_id, v.checked_at, v.verdict, v.page, v.position, v.title, v.evidence,"
        " v.reason, v.rank, v.searched_pages"
        " FROM verdicts v JOIN runs r ON r.id = v.run_id"
        " WHERE r.account = ?1 AND v.item_id = ?2 ORDER BY v.id DESC");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account)) || !stmt.Bind(2, itemId))
        return FailDb("ItemHistory"), entries;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        HistoryEntry entry;
        entry.runId = stmt.Int(0);
        entry.checkedAt = stmt.Text(1);
        VerdictFromKey(stmt.Text(2), entry.verdict);
        entry.page = static_cast<int>(stmt.Int(3));  // NULL reads as 0
        entry.position = static_cast<int>(stmt.Int(4));
        entry.title = Utf8ToGbk(stmt.Text(5));
        entry.evidence = stmt.Text(6);
        entry.reason = Utf8ToGbk(stmt.Text(7));
        entry.rank = static_cast<int>(stmt.Int(8));
        entry.searchedPages = static_cast<int>(stmt.Int(9));
        entries.push_back(std::move(entry));
    }
    if (rc != SQLITE_DONE) FailDb("ItemHistory");
    return entries;
}

}  // namespace sorvane
