// SPDX-License-Identifier: GPL-3.0-or-later
// One check run: three workers share the rows of a list between them, search for each
// item and tell the front every verdict. The run, not any global, holds its flag, its row
// counter and its workers; a run's results go only to its own front.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "check/CheckFront.h"
#include "check/RankTrend.h"
#include "check/SiteGate.h"
#include "net/FetchTimeouts.h"
#include "profile/ProfileRecords.h"

namespace sorvane {

class HistoryStore;
class MissDiagnosis;
class SearchScanner;

// Workers started by one run.
inline constexpr int kCheckWorkerCount = 3;

struct CheckOptions {
    std::string dataDir;                   // receives the miss record (with trailing separator)
    std::string evidenceDir;               // keeps the result page of each miss; empty: none kept
    std::chrono::milliseconds pause{500};  // before each item's first search
    FetchTimeouts timeouts;
    // Searches in a row that get no search answer before the run stops itself: the site
    // is refusing, and hammering it would only fill the list with failures.
    int refusalLimit = 5;
    // Where every verdict is kept as it comes; null: nowhere.
    std::shared_ptr<HistoryStore> history;
    std::string account;  // GBK: the account whose items these are
    std::string trigger;  // what started the run, kept with it in the history; may be empty
    // Places a found item may fall since its previous rank in the history before it counts
    // as demoted; 0: the settings' demotion_threshold.
    int demotionThreshold = 0;
};

// Starts one worker on a thread of its own and hands the thread over; a thread that is not
// joinable means none could be created.
using WorkerLauncher = std::function<std::thread(std::function<void()> worker)>;

// The standard launcher: a std::thread, or none when the system has no thread to give.
std::thread LaunchWorker(std::function<void()> worker);

// The run owns its worker threads: destroying it stops the run and joins them.
class CheckRun {
public:
    // `items` is the whole list, over which duplicate names are counted; `rows` are the rows
    // to check, in order (empty: every row).
    static std::shared_ptr<CheckRun> Create(std::vector<ItemRecord> items, std::vector<int> rows,
                                            std::shared_ptr<CheckFront> front,
                                            CheckOptions options);

    ~CheckRun();
    CheckRun(const CheckRun&) = delete;
    CheckRun& operator=(const CheckRun&) = delete;

    // Starts the workers (LaunchWorker unless `launch` says otherwise). False when none
    // could be started: then nothing runs and the front hears nothing.
    bool Start(const WorkerLauncher& launch = LaunchWorker);
    // No new row begins, and a search on its way is cut short without a verdict.
    void Stop();

    bool Ended() const;
    // Blocks until the last worker has told the front that the run ended.
    void WaitUntilEnded();
    // The same, for at most `limit`; true when the run has ended.
    bool WaitUntilEnded(std::chrono::milliseconds limit);
    // Joins every worker thread. Never from a worker, nor from a thread a worker waits on.
    void Join();
    // The run's row in the history once Start has begun it; 0 when it has none.
    std::int64_t HistoryRunId() const { return m_historyRun; }
    // The site showed pages that fit none of the site file's shapes: the run gave no verdict.
    bool SiteChanged() const { return m_siteGate.Changed(); }

private:
    CheckRun(std::vector<ItemRecord> items, std::vector<int> rows,
             std::shared_ptr<CheckFront> front, CheckOptions options);

    void Work();
    // The next row index (into m_rows); -1 when none is left.
    int TakeRow();
    RowRecord CheckRow(int row, SearchScanner& scanner, const MissDiagnosis& diagnosis);
    bool Pause();
    // `failure`: why an unanswered search was so (GBK), told if the run stops for it.
    void CountSearch(bool answered, const std::string& failure = {});
    void WorkerEnded();
    // The history's part of a verdict and of the run's end; a failure is told once.
    void Record(const RowRecord& record);
    void HistoryFailed();
    void TellHistoryFailure();

    std::vector<ItemRecord> m_items;
    std::vector<int> m_rows;
    std::unordered_map<std::string, int> m_nameCounts;
    std::shared_ptr<CheckFront> m_front;
    CheckOptions m_options;
    RankTrend m_trend;  // set before the workers start, only read by them
    SiteGate m_siteGate;

    std::atomic<bool> m_checking{true};
    std::atomic<bool> m_stoppedEarly{false};
    std::atomic<bool> m_refused{false};
    std::int64_t m_historyRun = 0;             // 0: this run writes no history
    std::atomic<bool> m_historyBroken{false};  // a history call failed
    std::atomic<bool> m_historyTold{false};    // ... and the front has heard of it
    std::string m_historyError;                // guarded by m_lock

    std::vector<std::thread> m_threads;  // touched only by the owner's thread

    mutable std::mutex m_lock;
    std::condition_variable m_endedCv;
    int m_nextRow = 0;          // guarded by m_lock
    int m_activeWorkers = 0;    // guarded by m_lock
    int m_unanswered = 0;       // searches in a row without an answer; guarded by m_lock
    std::string m_lastFailure;  // the last one's reason (GBK); guarded by m_lock
    bool m_ended = false;       // guarded by m_lock
};

}  // namespace sorvane
