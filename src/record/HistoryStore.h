// SPDX-License-Identifier: GPL-3.0-or-later
// The check history: every verdict of every run, kept in history.sqlite beside the profile,
// so that a run can say what changed since the last one. Keyed by account name: removing
// an account leaves its history, and adding the account again brings it back.
//
// One connection per store, guarded by a mutex. The verdicts of a run are kept in memory and
// written in one transaction at most kCommitDelay after the oldest of them came (a thread of
// the store's own sees to it), at the run's end, and before any read: so a killed program
// loses at most the last half second of verdicts, and a run does not pay for a commit per
// verdict. Several programs (the window, the console) may write the same file at once: WAL
// lets them, and a busy timeout makes one wait for the other. Each run's start prunes the
// verdicts older than history_days in the background (HistoryPruner). A history that cannot
// be opened or written is reported and never stops a check.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record/RowRecord.h"
#include "record/RunOutcome.h"
#include "record/Verdict.h"

namespace sorvane {

class SqliteDb;
class SqliteStatement;

struct HistoryEntry {
    std::int64_t runId = 0;
    std::string checkedAt;  // ISO 8601 UTC
    Verdict verdict = Verdict::None;
    int page = 0, position = 0;  // 0 when not found
    std::string title;           // GBK
    std::string evidence;
    std::string reason;     // GBK
    int rank = 0;           // 0 when not recorded
    int searchedPages = 0;  // 0 when not recorded
};

// Where an item stood in the search: the rank of its latest verdict (0: not found then), the
// newest rank recorded before that verdict's run (0: none), and the verdict of the run before
// the latest one (None: none kept).
struct ItemRanks {
    int latest = 0;
    int earlier = 0;
    Verdict before = Verdict::None;
    // The rank a new run compares with: the newest one recorded.
    int Newest() const { return latest > 0 ? latest : earlier; }
};

// One run and its tally, which is kept when its verdicts are pruned.
struct HistoryRun {
    std::int64_t id = 0;
    std::string startedAt, endedAt;     // endedAt empty while the run lasts (or was killed)
    std::string outcome;                // its key ("finished", ...), empty while the run lasts
    std::string trigger;                // what started it, as its front said; may be empty
    std::map<std::string, int> counts;  // verdict key -> how many
};

// One message a run sent, or failed to send, on one channel. Texts UTF-8, as sent.
struct AlertRecord {
    std::int64_t runId = 0;  // 0: the run has no row of its own
    std::string channel;     // "mail", "webhook", "desktop", "command"
    std::string target;      // the recipients, the URL; may be empty
    bool sent = false;
    int attempts = 0;
    std::string sentAt;  // ISO 8601 UTC of the last attempt
    std::string answer;  // the server's answer, or why it failed
    std::string subject, body;
};

class HistoryStore {
public:
    static constexpr const char* kFileName = "history.sqlite";
    // How long a write waits for another program's write before it fails.
    static constexpr int kBusyTimeoutMs = 10000;
    // The longest a recorded verdict waits for its commit; with the commit's own time, the
    // most a kill can take is half a second of verdicts.
    static constexpr std::chrono::milliseconds kCommitDelay{250};

    explicit HistoryStore(std::string profileDir);  // the folder of baobei.data, trailing '/'
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens the file, creating or upgrading it. A file that is no database, or that fails its
    // quick check after it failed to open, is renamed history.sqlite.corrupt-<UTC stamp> and a
    // new one begun. The whole file is only checked then, or when Verify is asked: a check
    // reads every page, far too slow for each start once a year of runs is kept.
    // False: history is off; Error() says why (GBK text for the user).
    bool Open();
    // The quick check the user asked for: a damaged file is moved aside and a new one begun
    // (MovedAside() says where). False when the check could not run or the file could not be
    // replaced.
    bool Verify();
    // The last failure's text (GBK). Not to be read while other threads write.
    const std::string& Error() const;
    // The same, copied under the store's lock: for a run whose workers share the store.
    std::string LastError() const;
    // Where Open moved a corrupt file (UTF-8 path), empty when it moved none.
    const std::string& MovedAside() const { return m_movedAside; }
    std::string Path() const { return m_profileDir + kFileName; }

    // GBK account; `trigger` says what started the run (kept as given, may be empty).
    // 0 on failure.
    std::int64_t BeginRun(const std::string& account, const std::string& trigger = {});
    // Kept for the next commit. False when the store is closed, the record has no verdict, or
    // an earlier commit failed (Error() says why).
    bool RecordVerdict(std::int64_t runId, const RowRecord& record);
    // Commits what is kept, then the run's end.
    bool EndRun(std::int64_t runId, RunOutcome outcome);
    // Keeps what became of a run's message on one channel; `account` is GBK.
    bool RecordAlert(const std::string& account, const AlertRecord& alert);
    // The messages of this account's runs, oldest first.
    std::vector<AlertRecord> Alerts(const std::string& account) const;
    // Commits every verdict kept so far; false when that failed.
    bool Flush();
    // Flushes every store of this process: for a program about to end without running its
    // destructors.
    static void FlushAll();
    // Deletes what the history no longer keeps (see HistoryPruner) on this thread, with
    // `keepDays` in place of the setting. For tests and tools; runs prune in the background.
    bool PruneNow(int keepDays);

    // The newest recorded verdict of each item of this account, from runs other than
    // `exceptRun`.
    std::unordered_map<std::string, Verdict> LatestVerdicts(const std::string& account,
                                                            std::int64_t exceptRun = 0) const;
    // The same with everything that was recorded with each verdict.
    std::unordered_map<std::string, HistoryEntry> LatestEntries(const std::string& account,
                                                                std::int64_t exceptRun = 0) const;
    // The ranks of each item of this account that has a latest verdict, read with it.
    std::unordered_map<std::string, ItemRanks> Ranks(const std::string& account) const;
    // Each item's latest entry and its ranks together, in one pass over the latest verdicts
    // (what showing an account reads); `count` first gets how many follow. False on failure.
    using LatestVisitor =
        std::function<void(const std::string& itemId, HistoryEntry& entry, const ItemRanks& ranks)>;
    bool VisitLatest(const std::string& account, const std::function<void(std::size_t)>& count,
                     const LatestVisitor& visit) const;
    // The runs of this account, oldest first.
    std::vector<HistoryRun> Runs(const std::string& account) const;
    // One item's verdicts over time, newest first.
    std::vector<HistoryEntry> ItemHistory(const std::string& account,
                                          const std::string& itemId) const;

private:
    enum class Health { Good, Corrupt, Failed };

    using Clock = std::chrono::steady_clock;
    using Pending = std::pair<std::int64_t, RowRecord>;

    bool OpenLocked();
    void CloseLocked();
    // Writes `pending` in one transaction; the store's mutex is held.
    bool CommitLocked(const std::vector<Pending>& pending) const;
    // Takes what is kept and commits it; the store's mutex is held.
    bool FlushLocked() const;
    void CommitLoop();
    void StartPruning();
    void StopThreads();
    Health OpenConnection(const std::string& path);
    Health PrepareSchema(const std::string& path);
    Health Check();  // the whole file's quick check
    // The check, and when it fails, the indexes rebuilt and the check once more; `repaired`
    // tells whether they were (the connection is then a new one).
    Health CheckOrRepair(bool* repaired = nullptr);
    bool RebuildIndexes();
    // A live run holds an advisory lock on a file of its own beside the history
    // (history.sqlite.run-<id>). A run whose outcome is still empty and whose lock nobody
    // holds was cut short by a kill: it is marked interrupted, ended at its last verdict.
    void MarkInterruptedRuns();
    std::string RunLockPath(std::int64_t runId) const;
    void ReleaseRunLock(std::int64_t runId);
    bool MoveAside(const std::string& path);
    bool Fail(const std::string& text) const;
    bool FailDb(const std::string& what) const;

    std::string m_profileDir;
    std::string m_movedAside;
    mutable std::mutex m_mutex;
    mutable std::string m_error;  // guarded by m_mutex
    std::unique_ptr<SqliteDb> m_db;
    std::unique_ptr<SqliteStatement> m_insertVerdict;
    std::map<std::int64_t, int> m_runLocks;  // run -> the descriptor holding its lock; m_mutex
    mutable std::atomic<bool> m_commitFailed{false};

    // Verdicts not yet committed, and the thread that commits them in time.
    mutable std::mutex m_pendingLock;
    std::condition_variable m_pendingWake;
    mutable std::vector<Pending> m_pending;  // guarded by m_pendingLock
    Clock::time_point m_oldestPending;       // guarded; valid while m_pending is not empty
    bool m_stopping = false;                 // guarded
    std::thread m_committer;

    std::atomic<bool> m_stopPruning{false};
    std::atomic<bool> m_pruning{false};
    std::thread m_pruner;
};

// The key kept for a run's outcome: "finished", "stopped", "failed" or "interrupted".
std::string_view RunOutcomeKey(RunOutcome outcome);

}  // namespace sorvane
