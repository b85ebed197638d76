// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/HistoryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "common/CodePageConverter.h"
#include "common/Settings.h"
#include "record/HistoryPruner.h"
#include "record/HistorySchema.h"
#include "record/RecordTexts.h"
#include "record/SqliteDb.h"

namespace sorvane {
namespace {

// Uses lstat, so a symlink counts as present even when its target is gone; MoveAside relies on
// this to pick an aside name that nothing already occupies.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Owner-only before SQLite first opens it: its -wal and -shm files take the same mode.
bool CreateOwnerOnly(const std::string& path, std::string& reason) {
    // An existing file is opened as it is, without truncation; the 0600 mode applies only when the
    // file is created here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    // An existing file that grants group or other bits is narrowed to owner-only; if fstat fails
    // the mode is left as it is and the open still counts as done.
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    ::close(fd);
    return true;
}

// Zero or negative means the value is unknown and binds as NULL: page 0 gives NULL, page 3 gives
// 3.
std::optional<std::int64_t> OrNull(int value) {
    if (value <= 0) return std::nullopt;
    return value;
}

// A verdict as both lookups select it from column `first` on: run_id, checked_at, verdict,
// page, position, title, evidence, reason, rank, searched_pages.
HistoryEntry EntryAt(const SqliteStatement& stmt, int first) {
    // LatestEntries and VisitLatest pass 1 because their column 0 is item_id; ItemHistory passes 0
    // because its select begins at run_id.
    HistoryEntry entry;
    entry.runId = stmt.Int(first);
    entry.checkedAt = stmt.Text(first + 1);
    VerdictFromKey(stmt.Text(first + 2), entry.verdict);  // a later build's verdict reads None
    entry.page = static_cast<int>(stmt.Int(first + 3));   // NULL reads as 0
    entry.position = static_cast<int>(stmt.Int(first + 4));
    entry.title = Utf8ToGbk(stmt.Text(first + 5));
    entry.evidence = stmt.Text(first + 6);
    entry.reason = Utf8ToGbk(stmt.Text(first + 7));
    entry.rank = static_cast<int>(stmt.Int(first + 8));
    entry.searchedPages = static_cast<int>(stmt.Int(first + 9));
    return entry;
}

// Every store of the process, for FlushAll.
std::mutex g_storesLock;
// Built on first use. Every access shown holds g_storesLock.
std::set<HistoryStore*>& Stores() {
    static std::set<HistoryStore*> stores;
    return stores;
}

}  // namespace

// These keys are the values the runs.outcome CHECK accepts. Failed, and any value outside the
// enumerators, falls through to "failed".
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

// A folder without a trailing '/' gets one; an empty folder stays empty. Registration lets
// FlushAll reach this store.
HistoryStore::HistoryStore(std::string profileDir) : m_profileDir(std::move(profileDir)) {
    if (!m_profileDir.empty() && m_profileDir.back() != '/') m_profileDir += '/';
    std::lock_guard<std::mutex> lock(g_storesLock);
    Stores().insert(this);
}

// The store leaves the registry first, so FlushAll can no longer reach it. The threads stop before
// the final flush, so the committer cannot take m_mutex while the connection closes.
HistoryStore::~HistoryStore() {
    {
        std::lock_guard<std::mutex> lock(g_storesLock);
        Stores().erase(this);
    }
    StopThreads();
    std::lock_guard<std::mutex> lock(m_mutex);
    FlushLocked();
    CloseLocked();
    // A run not ended by now was cut short: its lock goes, and the next Open marks it.
    for (const auto& [run, fd] : m_runLocks) ::close(fd);
}

// The lock order here is g_storesLock, then each store's m_mutex. The destructor releases
// g_storesLock before it takes m_mutex, so the two orders never cross.
void HistoryStore::FlushAll() {
    std::lock_guard<std::mutex> lock(g_storesLock);
    for (HistoryStore* store : Stores()) store->Flush();
}

// The pruner is stopped through its atomic flag and joined first. m_stopping is set under
// m_pendingLock, the lock CommitLoop waits on, so the wake cannot be missed. Verdicts still queued
// after the join are committed by the caller's FlushLocked.
void HistoryStore::StopThreads() {
    m_stopPruning = true;
    if (m_pruner.joinable()) m_pruner.join();
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        m_stopping = true;
    }
    m_pendingWake.notify_all();
    if (m_committer.joinable()) m_committer.join();
}

void HistoryStore::CloseLocked() {
    m_insertVerdict.reset();  // finalized before its connection closes
    m_db.reset();
}

// Returns m_error as it stands, without a lock; LastError copies it under m_mutex.
const std::string& HistoryStore::Error() const { return m_error; }

std::string HistoryStore::LastError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

// Always returns false, so callers can write return Fail(...). The form Fail(...), x records the
// error and yields 0 or an empty container instead.
bool HistoryStore::Fail(const std::string& text) const {
    m_error = text;
    return false;
}

// Needs an open m_db. Both the label and SQLite's UTF-8 text are converted to GBK.
bool HistoryStore::FailDb(const std::string& what) const {
    return Fail(Utf8ToGbk(what) + ": " + Utf8ToGbk(m_db->ErrorText()));
}

// Verdicts queued for the old connection are committed before it is replaced. The sticky commit
// failure and the aside path are cleared, so a reopen starts fresh. On failure m_db is null, and
// later calls report the history closed.
bool HistoryStore::Open() {
    std::lock_guard<std::mutex> lock(m_mutex);
    FlushLocked();
    m_error.clear();
    m_movedAside.clear();
    m_commitFailed = false;
    const bool ok = OpenLocked();
    if (!ok) CloseLocked();
    return ok;
}

// Attempt 0 opens the file. If that reports Corrupt, the file is moved aside and attempt 1 runs on
// a fresh one. For example, a garbage file reads Corrupt, is renamed to .corrupt-<stamp>, and then
// CreateOwnerOnly makes an empty file whose schema is created from version 0. A second Corrupt
// returns false.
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
    // foreign_keys is a per-connection setting, so it is set after every open. Interrupted runs
    // are marked only once the schema is current. CommitLocked reuses the prepared insert for each
    // verdict.
    m_db->Exec("PRAGMA foreign_keys = ON");
    MarkInterruptedRuns();
    SqliteStatement insert = m_db->Prepare(
        "INSERT INTO verdicts(run_id, item_id, title, verdict, page, position, checked_at, "
        "evidence, reason, rank, searched_pages) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!insert) return Fail(TextHistoryOpenFailed(path, m_db->ErrorText()));
    m_insertVerdict = std::make_unique<SqliteStatement>(std::move(insert));
    return true;
}

// The file is created owner-only before SQLite opens it. Any failure other than a file SQLite
// rejects as damaged is reported as Failed, with its reason in m_error.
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
        // The mask reduces an extended result code to its primary code: SQLITE_CORRUPT_VTAB (267)
        // gives 267 & 0xff = 11, which is SQLITE_CORRUPT.
        const int code = m_db->ErrorCode() & 0xff;
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return Health::Corrupt;
        Fail(TextHistoryOpenFailed(path, m_db->ErrorText()));
        return Health::Failed;
    }
    // WAL: the window and the console read while the other writes. NORMAL sync keeps every
    // committed verdict across a killed program; only a power cut may take the last few.
    m_db->Exec("PRAGMA journal_mode = WAL");
    m_db->Exec("PRAGMA synchronous = NORMAL");
    // A check of 20,000 items inserts into indexes of millions of verdicts: their pages stay
    // cached instead of being read again for every batch.
    m_db->Exec("PRAGMA cache_size = -32768");
    return Health::Good;
}

// A file from a later build is Failed, not Corrupt, so it is never moved aside. A failed
// preparation runs the check. Corrupt makes the caller move the file aside. An index repair that
// leaves the check passing gets one more preparation. Anything else is Failed, carrying the
// schema's error text.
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
    bool repaired = false;
    const Health health = CheckOrRepair(&repaired);
    if (health == Health::Corrupt) return Health::Corrupt;
    if (health == Health::Good && repaired &&
        PrepareHistorySchema(*m_db, reason) == SchemaResult::Ready)
        return Health::Good;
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

// Only Corrupt triggers a rebuild. The check after the rebuild tells index damage, now gone, from
// table damage, which still reads Corrupt.
HistoryStore::Health HistoryStore::CheckOrRepair(bool* repaired) {
    if (repaired != nullptr) *repaired = false;
    const Health health = Check();
    if (health != Health::Corrupt) return health;
    if (!RebuildIndexes()) {
        // Beyond repair: whoever asked moves it aside.
        if (!m_db || !m_db->IsOpen()) OpenConnection(Path());
        return Health::Corrupt;
    }
    if (repaired != nullptr) *repaired = true;
    return Check();
}

// The CREATE INDEX texts are saved before their schema rows go. Rows with NULL sql, the indexes
// SQLite makes for keys itself, are left in place.
bool HistoryStore::RebuildIndexes() {
    // A damaged index cannot be rebuilt in place (clearing it reads its broken pages): it is
    // taken out of the schema, the file rebuilt from its tables alone, and the index made
    // anew from them. Damage to the tables themselves still fails the check after.
    std::vector<std::string> indexes;
    {
        SqliteStatement query =
            m_db->Prepare("SELECT sql FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL");
        if (!query) return false;
        while (query.Step() == SQLITE_ROW) indexes.push_back(query.Text(0));
    }
    // writable_schema is turned off again whether or not the delete succeeded.
    if (!m_db->Exec("PRAGMA writable_schema = ON")) return false;
    const bool dropped =
        m_db->Exec("DELETE FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL");
    m_db->Exec("PRAGMA writable_schema = OFF");
    if (!dropped) return false;
    // A new connection reads the schema as it now is.
    m_insertVerdict.reset();
    m_db.reset();
    // VACUUM writes a new file from the tables. Each saved index is then made again; the first one
    // that fails ends the repair as false.
    if (OpenConnection(Path()) != Health::Good || !m_db->Exec("VACUUM")) return false;
    for (const std::string& sql : indexes)
        if (!m_db->Exec(sql.c_str())) return false;
    return true;
}

// Queued verdicts go in first, because a repair replaces the connection. A repaired file needs
// OpenLocked again to prepare the insert, rerun the schema and mark interrupted runs.
bool HistoryStore::Verify() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_movedAside.clear();
    if (!m_db) return Fail(TextHistoryClosed());
    // What is kept goes in before a repair makes the connection anew.
    FlushLocked();
    bool repaired = false;
    switch (CheckOrRepair(&repaired)) {
        case Health::Good:
            if (!repaired) return true;
            // The connection was made anew: so are its statements.
            CloseLocked();
            if (OpenLocked()) return true;
            CloseLocked();
            return false;
        case Health::Failed:
            return false;
        case Health::Corrupt:
            break;
    }
    // Anything the committer queued during the check is committed to the old file before it moves.
    FlushLocked();
    CloseLocked();
    // A pruning under way would go on in the file moved aside.
    m_stopPruning = true;
    if (m_pruner.joinable()) m_pruner.join();
    m_stopPruning = false;
    const bool ok = MoveAside(Path()) && OpenLocked();
    if (!ok) CloseLocked();
    return ok;
}

// The aside name is path.corrupt-<stamp>, then -2, -3 and so on while taken. For example, two
// moves within one stamp give path.corrupt-<stamp> and then path.corrupt-<stamp>-2.
bool HistoryStore::MoveAside(const std::string& path) {
    std::string aside = path + ".corrupt-" + UtcNowStamp();
    for (int n = 2; Exists(aside); ++n)
        aside = path + ".corrupt-" + UtcNowStamp() + "-" + std::to_string(n);
    if (std::rename(path.c_str(), aside.c_str()) != 0)
        return Fail(TextHistoryOpenFailed(path, std::strerror(errno)));
    // The log belongs to the old file; replayed into the new one it would do harm.
    std::rename((path + "-wal").c_str(), (aside + "-wal").c_str());
    // The -wal rename and the -shm removal are not checked, since either file may be absent.
    std::remove((path + "-shm").c_str());
    // Kept so a caller can tell where the damaged file went; Open and Verify clear it.
    m_movedAside = aside;
    return true;
}

// Returns 0 on failure, since no run is given that id. If BEGIN fails the insert still runs, in
// autocommit.
std::int64_t HistoryStore::BeginRun(const std::string& account, const std::string& trigger) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return Fail(TextHistoryClosed()), 0;
    // The run's lock is had before its row is seen by anyone: a program opening the history
    // meanwhile never takes a run under way for one cut short.
    const bool transaction = m_db->Exec("BEGIN IMMEDIATE");
    SqliteStatement stmt =
        m_db->Prepare("INSERT INTO runs(account, started_at, \"trigger\") VALUES(?1, ?2, ?3)");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account)) || !stmt.Bind(2, UtcNowIso8601()) ||
        (trigger.empty() ? !stmt.Bind(3, std::optional<std::int64_t>()) : !stmt.Bind(3, trigger)) ||
        stmt.Step() != SQLITE_DONE) {
        FailDb("BeginRun");
        if (transaction) m_db->Exec("ROLLBACK");
        return 0;
    }
    // A lock that cannot be had leaves the run without a lock-file entry, and the run still goes
    // on. Such a run is not skipped by another program's MarkInterruptedRuns.
    const std::int64_t run = m_db->LastInsertId();
    const int fd = ::open(RunLockPath(run).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_runLocks[run] = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
    // On a failed commit the row is rolled back and the lock file is removed, so nothing refers to
    // a run that was never written.
    if (transaction && !m_db->Exec("COMMIT")) {
        FailDb("BeginRun");
        m_db->Exec("ROLLBACK");
        ReleaseRunLock(run);
        return 0;
    }
    // Each successful BeginRun offers a pruning; StartPruning ignores it while one is going on.
    StartPruning();
    return run;
}

// The lock file sits beside the history file: run 42 uses the history path plus ".run-42".
std::string HistoryStore::RunLockPath(std::int64_t runId) const {
    return Path() + ".run-" + std::to_string(runId);
}

// Runs this process holds no lock for are left alone. The file is unlinked while still locked,
// then closed.
void HistoryStore::ReleaseRunLock(std::int64_t runId) {
    const auto held = m_runLocks.find(runId);
    if (held == m_runLocks.end()) return;
    ::unlink(RunLockPath(runId).c_str());
    ::close(held->second);
    m_runLocks.erase(held);
}

// Ids are collected first, so the SELECT is finished before any UPDATE runs. A run counts as cut
// short when its lock file cannot be opened, or can be opened and locked by this process.
void HistoryStore::MarkInterruptedRuns() {
    std::vector<std::int64_t> open;
    {
        SqliteStatement query = m_db->Prepare("SELECT id FROM runs WHERE outcome IS NULL");
        while (query && query.Step() == SQLITE_ROW) open.push_back(query.Int(0));
    }
    for (const std::int64_t run : open) {
        // Runs this store began are skipped by id before any lock is tried.
        if (m_runLocks.count(run)) continue;  // this program's own
        const std::string path = RunLockPath(run);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);  // a live program's run
            continue;
        }
        // It ended when its last verdict was written, as far as anyone can tell.
        SqliteStatement mark = m_db->Prepare(
            "UPDATE runs SET outcome = 'interrupted', ended_at = coalesce("
            "(SELECT max(checked_at) FROM verdicts WHERE run_id = ?1), started_at) "
            "WHERE id = ?1 AND outcome IS NULL");
        // ended_at becomes the time of the run's newest verdict, or started_at when it wrote none.
        // The outcome IS NULL test leaves a run that another program has just ended as it is.
        if (mark && mark.Bind(1, run)) mark.Step();
        ::unlink(path.c_str());
        if (fd >= 0) ::close(fd);
    }
}

// exchange returns the previous flag, so only the caller that turns it from false to true starts a
// thread.
void HistoryStore::StartPruning() {
    // One pruning at a time; a run that starts while one goes on leaves it be.
    if (m_pruning.exchange(true)) return;
    // The previous, finished thread is joined, because assigning to a joinable std::thread
    // terminates the program.
    if (m_pruner.joinable()) m_pruner.join();
    // The setting is read once per pruning, on the caller's thread.
    const int keepDays = CurrentSettings().HistoryDays();
    try {
        m_pruner = std::thread([this, keepDays] {
            std::string error;
            // A failure costs nothing but room: the next run tries again.
            HistoryPruner::Prune(Path(), keepDays, m_stopPruning, error);
            m_pruning = false;
        });
    } catch (const std::system_error&) {
        // Without a thread the flag is cleared, so the next run can try again.
        m_pruning = false;
    }
}

// Queued verdicts are committed first, so the pruning sees them. Prune runs on the caller's thread
// with a flag that is never set, so it goes to the end. m_mutex is taken only to record an error,
// because Prune opens its own connection.
bool HistoryStore::PruneNow(int keepDays) {
    Flush();
    std::string error;
    const std::atomic<bool> never{false};
    if (HistoryPruner::Prune(Path(), keepDays, never, error)) return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    return Fail(Utf8ToGbk("Prune: " + error));
}

// The checks run under m_mutex; the queueing runs under m_pendingLock alone. After a failed
// commit, every verdict is refused until Open clears the flag.
bool HistoryStore::RecordVerdict(std::int64_t runId, const RowRecord& record) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_db || !m_insertVerdict) return Fail(TextHistoryClosed());
        if (record.verdict == Verdict::None) return Fail(TextHistoryNoVerdict());
        if (m_commitFailed) return false;  // m_error says why
    }
    std::lock_guard<std::mutex> lock(m_pendingLock);
    // The first verdict of a batch stamps the batch's age and wakes the committer; the thread is
    // started once and then reused.
    if (m_pending.empty()) {
        m_oldestPending = Clock::now();
        if (!m_committer.joinable()) {
            try {
                m_committer = std::thread([this] { CommitLoop(); });
            } catch (const std::system_error&) {
                // No thread: the run's end and the reads commit what is kept.
            }
        }
        m_pendingWake.notify_one();
    }
    m_pending.emplace_back(runId, record);
    RowRecord& kept = m_pending.back().second;
    // A verdict without a time gets the time it was queued, not the time it is committed.
    if (kept.checkedAt.empty()) kept.checkedAt = UtcNowIso8601();
    return true;
}

// Waits while the queue is empty, then until the oldest verdict is kCommitDelay old. Each wake
// rechecks both, so early wakes do no harm.
void HistoryStore::CommitLoop() {
    std::unique_lock<std::mutex> lock(m_pendingLock);
    while (!m_stopping) {
        if (m_pending.empty()) {
            m_pendingWake.wait(lock);
            continue;
        }
        const Clock::time_point due = m_oldestPending + kCommitDelay;
        if (Clock::now() < due) {
            m_pendingWake.wait_until(lock, due);
            continue;
        }
        // m_pendingLock is released first because FlushLocked takes it under m_mutex; holding it
        // here would invert that order.
        lock.unlock();
        Flush();
        lock.lock();
    }
}

bool HistoryStore::Flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return FlushLocked();
}

// The whole queue is swapped out, so RecordVerdict can keep queueing during the commit. An empty
// queue reports the sticky failure state, not success.
bool HistoryStore::FlushLocked() const {
    std::vector<Pending> pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingLock);
        pending.swap(m_pending);
    }
    if (pending.empty()) return !m_commitFailed;
    if (!m_db || !m_insertVerdict) return Fail(TextHistoryClosed());
    if (CommitLocked(pending)) return true;
    // The batch taken out is not put back; the flag stays set until Open clears it.
    m_commitFailed = true;
    return false;
}

// One transaction per batch: any row that fails rolls the whole batch back.
bool HistoryStore::CommitLocked(const std::vector<Pending>& pending) const {
    if (!m_db->Exec("BEGIN IMMEDIATE")) return FailDb("RecordVerdict");
    SqliteStatement& stmt = *m_insertVerdict;
    const std::optional<std::int64_t> none;
    for (const auto& [runId, record] : pending) {
        // Position is bound only with a page: page 0 and position 5 both bind NULL. An empty
        // evidence or reason also binds NULL.
        const bool bound =
            stmt.Bind(1, runId) && stmt.Bind(2, record.item.id) &&
            stmt.Bind(3, GbkToUtf8(record.item.name)) &&
            stmt.Bind(4, std::string(VerdictKey(record.verdict))) &&
            stmt.Bind(5, OrNull(record.page)) &&
            stmt.Bind(6, record.page > 0 ? OrNull(record.position) : std::nullopt) &&
            stmt.Bind(7, record.checkedAt) &&
            (record.evidence.empty() ? stmt.Bind(8, none) : stmt.Bind(8, record.evidence)) &&
            (record.reason.empty() ? stmt.Bind(9, none) : stmt.Bind(9, GbkToUtf8(record.reason))) &&
            stmt.Bind(10, OrNull(record.rank)) && stmt.Bind(11, OrNull(record.searchedPages));
        const bool ok = bound && stmt.Step() == SQLITE_DONE;
        // Reset after every row, failed ones included, so the statement can be bound again for the
        // next row or batch.
        stmt.Reset();
        if (!ok) {
            FailDb("RecordVerdict");
            m_db->Exec("ROLLBACK");
            return false;
        }
    }
    if (m_db->Exec("COMMIT")) return true;
    FailDb("RecordVerdict");
    m_db->Exec("ROLLBACK");
    return false;
}

// Flushing first writes the run's verdicts before its end. A failed flush leaves the run open and
// its lock held.
bool HistoryStore::EndRun(std::int64_t runId, RunOutcome outcome) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return Fail(TextHistoryClosed());
    if (!FlushLocked()) return false;
    SqliteStatement stmt =
        m_db->Prepare("UPDATE runs SET ended_at = ?1, outcome = ?2 WHERE id = ?3");
    if (!stmt || !stmt.Bind(1, UtcNowIso8601()) ||
        !stmt.Bind(2, std::string(RunOutcomeKey(outcome))) || !stmt.Bind(3, runId) ||
        stmt.Step() != SQLITE_DONE)
        return FailDb("EndRun");
    // Changes() counts the rows the UPDATE changed; an unknown id changes none.
    if (m_db->Changes() != 1) return Fail("EndRun: no run " + std::to_string(runId));
    // The lock goes only once the outcome is written, so an unended run stays locked.
    ReleaseRunLock(runId);
    return true;
}

// A runId of 0 or less binds NULL, which the nullable run_id column allows. An empty sentAt takes
// the current time. Only the account is converted from GBK; the other texts are bound as given.
bool HistoryStore::RecordAlert(const std::string& account, const AlertRecord& alert) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return Fail(TextHistoryClosed());
    SqliteStatement stmt = m_db->Prepare(
        "INSERT INTO alerts(run_id, account, channel, target, status, attempts, sent_at, answer,"
        " subject, body) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    const auto orNull = [](std::int64_t v) {
        return v > 0 ? std::optional<std::int64_t>(v) : std::nullopt;
    };
    if (!stmt || !stmt.Bind(1, orNull(alert.runId)) || !stmt.Bind(2, GbkToUtf8(account)) ||
        !stmt.Bind(3, alert.channel) || !stmt.Bind(4, alert.target) ||
        !stmt.Bind(5, std::string(alert.sent ? "sent" : "failed")) ||
        !stmt.Bind(6, std::int64_t{alert.attempts}) ||
        !stmt.Bind(7, alert.sentAt.empty() ? UtcNowIso8601() : alert.sentAt) ||
        !stmt.Bind(8, alert.answer) || !stmt.Bind(9, alert.subject) || !stmt.Bind(10, alert.body) ||
        stmt.Step() != SQLITE_DONE)
        return FailDb("RecordAlert");
    return true;
}

// Returned in the order the alerts were written; a NULL run_id reads as 0.
std::vector<AlertRecord> HistoryStore::Alerts(const std::string& account) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<AlertRecord> alerts;
    if (!m_db) return Fail(TextHistoryClosed()), alerts;
    SqliteStatement stmt = m_db->Prepare(
        "SELECT run_id, channel, target, status, attempts, sent_at, answer, subject, body"
        " FROM alerts WHERE account = ?1 ORDER BY id");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account))) return FailDb("Alerts"), alerts;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        AlertRecord a;
        a.runId = stmt.Int(0);
        a.channel = stmt.Text(1);
        a.target = stmt.Text(2);
        a.sent = stmt.Text(3) == "sent";
        a.attempts = static_cast<int>(stmt.Int(4));
        a.sentAt = stmt.Text(5);
        a.answer = stmt.Text(6);
        a.subject = stmt.Text(7);
        a.body = stmt.Text(8);
        alerts.push_back(std::move(a));
    }
    if (rc != SQLITE_DONE) FailDb("Alerts");
    return alerts;
}

// exceptRun 0 reads every item's newest verdict key. Otherwise an item whose latest verdict is in
// exceptRun shows the verdict before it, and an item seen only in that run is left out. Keys this
// build does not know are skipped.
std::unordered_map<std::string, Verdict> HistoryStore::LatestVerdicts(
    const std::string& account, std::int64_t exceptRun) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unordered_map<std::string, Verdict> latest;
    if (!m_db) return Fail(TextHistoryClosed()), latest;
    FlushLocked();
    // Only the keys, from their own index: an account of 20,000 items is shown on every click.
    SqliteStatement stmt =
        m_db->Prepare(exceptRun == 0 ? kNewestVerdictKeysSql : kLatestVerdictKeysSql);
    const std::string key = GbkToUtf8(account);
    if (!stmt || !stmt.Bind(1, key) || (exceptRun != 0 && !stmt.Bind(2, exceptRun)))
        return FailDb("LatestVerdicts"), latest;
    // Sized once from the count the index gives at once: growing it row by row rehashes a
    // 20,000-item account a dozen times.
    if (SqliteStatement count = m_db->Prepare(kLatestVerdictCountSql);
        count && count.Bind(1, key) && count.Step() == SQLITE_ROW)
        latest.reserve(static_cast<std::size_t>(count.Int(0)));
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        Verdict verdict = Verdict::None;
        if (VerdictFromKey(stmt.TextView(1), verdict))
            latest.try_emplace(std::string(stmt.TextView(0)), verdict);
    }
    if (rc != SQLITE_DONE) FailDb("LatestVerdicts");
    return latest;
}

// One row per item, since latest_verdicts is keyed by account and item. exceptRun is always bound,
// for the same substitution as in LatestVerdicts.
std::unordered_map<std::string, HistoryEntry> HistoryStore::LatestEntries(
    const std::string& account, std::int64_t exceptRun) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unordered_map<std::string, HistoryEntry> latest;
    if (!m_db) return Fail(TextHistoryClosed()), latest;
    FlushLocked();  // what this program recorded is part of the answer
    SqliteStatement stmt = m_db->Prepare(kLatestVerdictsSql);
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account)) || !stmt.Bind(2, exceptRun))
        return FailDb("LatestVerdicts"), latest;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        latest.emplace(stmt.Text(0), EntryAt(stmt, 1));
    }
    if (rc != SQLITE_DONE) FailDb("LatestVerdicts");
    return latest;
}

// latest is the latest verdict's own rank, earlier the newest rank of a run before it, and before
// the verdict that prev_verdict_id points at. An item with no earlier verdict gets a NULL from the
// join.
std::unordered_map<std::string, ItemRanks> HistoryStore::Ranks(const std::string& account) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::unordered_map<std::string, ItemRanks> ranks;
    if (!m_db) return Fail(TextHistoryClosed()), ranks;
    FlushLocked();
    // Kept beside the latest verdict by the trigger: one row per item, however long the history.
    SqliteStatement stmt = m_db->Prepare(
        "SELECT l.item_id, l.rank, l.earlier_rank, p.verdict"
        " FROM latest_verdicts l LEFT JOIN verdicts p ON p.id = l.prev_verdict_id"
        " WHERE l.account = ?1");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account))) return FailDb("Ranks"), ranks;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        ItemRanks item;
        item.latest = static_cast<int>(stmt.Int(1));  // NULL reads as 0
        item.earlier = static_cast<int>(stmt.Int(2));
        VerdictFromKey(stmt.Text(3), item.before);
        ranks.emplace(stmt.Text(0), item);
    }
    if (rc != SQLITE_DONE) FailDb("Ranks");
    return ranks;
}

// The count is reported before any row, so the caller can size for the visits. Columns 1 to 10 are
// in EntryAt's order; 11 is earlier_rank and 12 the previous verdict.
bool HistoryStore::VisitLatest(const std::string& account,
                               const std::function<void(std::size_t)>& count,
                               const LatestVisitor& visit) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_db) return Fail(TextHistoryClosed());
    FlushLocked();
    const std::string key = GbkToUtf8(account);
    SqliteStatement counted = m_db->Prepare(kLatestVerdictCountSql);
    if (!counted || !counted.Bind(1, key) || counted.Step() != SQLITE_ROW)
        return FailDb("VisitLatest");
    count(static_cast<std::size_t>(counted.Int(0)));
    SqliteStatement stmt = m_db->Prepare(
        "SELECT l.item_id, l.run_id, l.checked_at, l.verdict, l.page, l.position, l.title,"
        " l.evidence, l.reason, l.rank, l.searched_pages, l.earlier_rank, p.verdict"
        " FROM latest_verdicts l LEFT JOIN verdicts p ON p.id = l.prev_verdict_id"
        " WHERE l.account = ?1");
    if (!stmt || !stmt.Bind(1, key)) return FailDb("VisitLatest");
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        HistoryEntry entry = EntryAt(stmt, 1);
        ItemRanks ranks;
        ranks.latest = entry.rank;
        ranks.earlier = static_cast<int>(stmt.Int(11));  // NULL reads as 0
        VerdictFromKey(stmt.TextView(12), ranks.before);
        visit(stmt.Text(0), entry, ranks);
    }
    // FailDb returns false, so this yields true only when every row was read.
    return rc == SQLITE_DONE || FailDb("VisitLatest");
}

// The join yields one row per run and verdict kind. Because rows come ordered by id, consecutive
// rows with one id fold into one HistoryRun. For example, run 7 with 3 normal and 1 removed gives
// two rows and counts {normal: 3, removed: 1}.
std::vector<HistoryRun> HistoryStore::Runs(const std::string& account) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HistoryRun> runs;
    if (!m_db) return Fail(TextHistoryClosed()), runs;
    FlushLocked();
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
        // A run with no counts still has its one row, with NULL in c.verdict, and keeps empty
        // counts.
        if (!stmt.IsNull(5)) runs.back().counts[stmt.Text(5)] = static_cast<int>(stmt.Int(6));
    }
    if (rc != SQLITE_DONE) FailDb("Runs");
    return runs;
}

// Newest first, and only from runs of the account. Past the kept days only the verdicts that
// changed remain. The item id is bound as given, unlike the account.
std::vector<HistoryEntry> HistoryStore::ItemHistory(const std::string& account,
                                                    const std::string& itemId) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<HistoryEntry> entries;
    if (!m_db) return Fail(TextHistoryClosed()), entries;
    FlushLocked();
    SqliteStatement stmt = m_db->Prepare(
        "SELECT v.run_id, v.checked_at, v.verdict, v.page, v.position, v.title, v.evidence,"
        " v.reason, v.rank, v.searched_pages"
        " FROM verdicts v JOIN runs r ON r.id = v.run_id"
        " WHERE r.account = ?1 AND v.item_id = ?2 ORDER BY v.id DESC");
    if (!stmt || !stmt.Bind(1, GbkToUtf8(account)) || !stmt.Bind(2, itemId))
        return FailDb("ItemHistory"), entries;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        entries.push_back(EntryAt(stmt, 0));
    }
    if (rc != SQLITE_DONE) FailDb("ItemHistory");
    return entries;
}

}  // namespace sorvane
