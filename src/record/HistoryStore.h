// SPDX-License-Identifier: GPL-3.0-or-later
// The check history: every verdict of every run, kept in history.sqlite beside the profile,
// so that a run can say what changed since the last one. Keyed by account name: removing
// an account leaves its history, and adding the account again brings it back.
//
// One connection per store, guarded by a mutex: the three workers of a run write through
// it one at a time. Several programs (the window, the console) may write the same file at
// once: WAL lets them, and a busy timeout makes one wait for the other. A history that
// cannot be opened or written is reported and never stops a check.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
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

// One run and its tally, which is kept when its verdicts are pruned.
struct HistoryRun {
    std::int64_t id = 0;
    std::string startedAt, endedAt;  // endedAt empty while the run lasts (or was killed)
    std::string outcome;             // its key ("finished", ...), empty while the run lasts
    std::string trigger;             // what started it, as its front said; may be empty
    std::map<std::string, int> counts;  // verdict key -> how many
};

class HistoryStore {
public:
    static constexpr const char* kFileName = "history.sqlite";
    // How long a write waits for another program's write before it fails.
    static constexpr int kBusyTimeoutMs = 10000;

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
    bool RecordVerdict(std::int64_t runId, const RowRecord& record);  // committed at once
    bool EndRun(std::int64_t runId, RunOutcome outcome);

    // The newest recorded verdict of each item of this account, from runs other than
    // `exceptRun`.
    std::unordered_map<std::string, Verdict> LatestVerdicts(const std::string& account,
                                                            std::int64_t exceptRun = 0) const;
    // The same with everything that was recorded with each verdict.
    std::unordered_map<std::string, HistoryEntry> LatestEntries(const std::string& account,
                                                                std::int64_t exceptRun = 0) const;
    // The runs of this account, oldest first.
    std::vector<HistoryRun> Runs(const std::string& account) const;
    // One item's verdicts over time, newest first.
    std::vector<HistoryEntry> ItemHistory(const std::string& account,
                                          const std::string& itemId) const;

private:
    enum class Health { Good, Corrupt, Failed };

    bool OpenLocked();
    Health OpenConnection(const std::string& path);
    Health PrepareSchema(const std::string& path);
    Health Check();  // the whole file's quick check
    bool MoveAside(const std::string& path);
    bool Fail(const std::string& text) const;
    bool FailDb(const std::string& what) const;

    std::string m_profileDir;
    std::string m_movedAside;
    mutable std::mutex m_mutex;
    mutable std::string m_error;  // guarded by m_mutex
    std::unique_ptr<SqliteDb> m_db;
    std::unique_ptr<SqliteStatement> m_insertVerdict;
};

// The key kept for a run's outcome: "finished", "stopped", "failed" or "interrupted".
std::string_view RunOutcomeKey(RunOutcome outcome);

}  // namespace sorvane
