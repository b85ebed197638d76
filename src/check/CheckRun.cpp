// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/CheckRun.h"

#include <system_error>
#include <thread>
#include <utility>

#include "check/CheckTexts.h"
#include "check/MissDiagnosis.h"
#include "check/SearchScanner.h"
#include "common/Settings.h"
#include "record/EvidenceStore.h"
#include "record/HistoryStore.h"
#include "record/RecordTexts.h"

namespace sorvane {

std::shared_ptr<CheckRun> CheckRun::Create(std::vector<ItemRecord> items, std::vector<int> rows,
                                           std::shared_ptr<CheckFront> front,
                                           CheckOptions options) {
    return std::shared_ptr<CheckRun>(
        new CheckRun(std::move(items), std::move(rows), std::move(front), std::move(options)));
}

CheckRun::CheckRun(std::vector<ItemRecord> items, std::vector<int> rows,
                   std::shared_ptr<CheckFront> front, CheckOptions options)
    : m_items(std::move(items)),
      m_rows(std::move(rows)),
      m_front(std::move(front)),
      m_options(std::move(options)) {
    if (m_rows.empty()) {
        m_rows.reserve(m_items.size());
        for (int row = 0; row < static_cast<int>(m_items.size()); ++row) m_rows.push_back(row);
    }
    // The list cannot change while its run lasts, so its names are counted once.
    for (const ItemRecord& item : m_items) ++m_nameCounts[item.name];
}

std::thread LaunchWorker(std::function<void()> worker) {
    try {
        return std::thread(std::move(worker));
    } catch (const std::system_error&) {
        return {};
    }
}

CheckRun::~CheckRun() {
    Stop();
    Join();
}

bool CheckRun::Start(const WorkerLauncher& launch) {
    if (m_options.history) {
        std::unordered_map<std::string, int> previous;
        for (const auto& [id, ranks] : m_options.history->Ranks(m_options.account))
            previous.emplace(id, ranks.Newest());
        m_trend = RankTrend(std::move(previous), m_options.demotionThreshold > 0
                                                     ? m_options.demotionThreshold
                                                     : CurrentSettings().DemotionThreshold());
        m_historyRun = m_options.history->BeginRun(m_options.account, m_options.trigger);
        // Told by the first worker: the caller of Start may be the thread the front serves.
        if (m_historyRun == 0) HistoryFailed();
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_activeWorkers = kCheckWorkerCount;
    }
    int started = 0;
    for (int i = 0; i < kCheckWorkerCount; ++i) {
        // The run outlives its workers: its owner joins them before it goes.
        std::thread thread = launch([this] { Work(); });
        // The workers that did start share out every row between them.
        if (!thread.joinable()) continue;
        m_threads.push_back(std::move(thread));
        ++started;
    }
    if (started == 0) {
        m_checking = false;
        if (m_historyRun != 0) m_options.history->EndRun(m_historyRun, RunOutcome::Failed);
        std::lock_guard<std::mutex> lock(m_lock);
        m_activeWorkers = 0;
        m_ended = true;
        m_endedCv.notify_all();
        return false;
    }
    // A worker that never started leaves as one that found no row, so the last one out,
    // whoever it is, still ends the run.
    for (int i = started; i < kCheckWorkerCount; ++i) WorkerEnded();
    return true;
}

void CheckRun::Stop() { m_checking = false; }

bool CheckRun::Ended() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_ended;
}

void CheckRun::WaitUntilEnded() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_endedCv.wait(lock, [this] { return m_ended; });
}

bool CheckRun::WaitUntilEnded(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_endedCv.wait_for(lock, limit, [this] { return m_ended; });
}

void CheckRun::Join() {
    for (std::thread& thread : m_threads)
        if (thread.joinable()) thread.join();
    m_threads.clear();
}

int CheckRun::TakeRow() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_nextRow >= static_cast<int>(m_rows.size())) return -1;
    return m_nextRow++;
}

bool CheckRun::Pause() {
    // In short steps, so that a stop does not wait for the pause to run out.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + m_options.pause;
    while (Clock::now() < until) {
        if (!m_checking) return false;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(std::chrono::milliseconds(20), until - Clock::now()));
    }
    return m_checking.load();
}

void CheckRun::CountSearch(bool answered, const std::string& failure) {
    bool refuse = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_unanswered = answered ? 0 : m_unanswered + 1;
        if (!answered) m_lastFailure = failure;
        refuse = m_options.refusalLimit > 0 && m_unanswered >= m_options.refusalLimit;
    }
    if (refuse && !m_refused.exchange(true)) Stop();
}

RowRecord CheckRun::CheckRow(int row, SearchScanner& scanner, const MissDiagnosis& diagnosis) {
    RowRecord record;
    record.row = row;
    record.item = m_items[static_cast<std::size_t>(row)];
    const ItemRecord& item = record.item;
    if (item.id.empty()) {
        // No number to look for: no search can say anything of it.
        record.verdict = Verdict::Failed;
        record.reason = TextItemWithoutId();
        record.checkedAt = UtcNowIso8601();
        return record;
    }

    SearchResult result = scanner.Scan(item.name, item.id);
    if (result.outcome == SearchOutcome::NotListed) {
        // At once, without a pause: a miss is often a passing hiccup of the search. A miss
        // that the repeat contradicts counts as listed: the item was seen on a result page.
        result = scanner.Scan(item.name, item.id);
    }
    record.searchedPages = result.searchedPages;
    switch (result.outcome) {
        case SearchOutcome::Listed:
            CountSearch(true);
            record.verdict = m_nameCounts[item.name] >= 2 ? Verdict::Duplicate : Verdict::Normal;
            record.page = result.page;
            record.position = result.position;
            if (result.position > 0)
                record.rank = (result.page - 1) * SearchScanner::kResultsPerPage + result.position;
            break;
        case SearchOutcome::NotListed:
        case SearchOutcome::BeyondDepth: {
            CountSearch(true);
            // Before the search is blamed, the item's own page may tell a cause of the
            // seller's own making.
            const ItemPageReading page = diagnosis.Read(item);
            if (page.stopped) {
                m_stoppedEarly = true;
                record.verdict = Verdict::None;
                break;
            }
            record.verdict = MissDiagnosis::VerdictOf(result.outcome == SearchOutcome::NotListed
                                                          ? Verdict::Shielded
                                                          : Verdict::BeyondDepth,
                                                      page.state);
            record.reason = page.reason;
            if (record.verdict == Verdict::Shielded && !m_options.evidenceDir.empty())
                record.evidence =
                    EvidenceStore(m_options.evidenceDir).Keep(item.id, result.lastPage);
            break;
        }
        case SearchOutcome::Failed:
        case SearchOutcome::NotAnswer:
            if (SiteGate::FitsNoShape(result.lastPage)) m_siteGate.SawChangedPage();
            record.verdict = Verdict::Failed;
            record.reason = TextSearchFailed(result.failure, result.status);
            CountSearch(false, record.reason);
            break;
        case SearchOutcome::Stopped:
            m_stoppedEarly = true;
            record.verdict = Verdict::None;
            break;
    }
    m_trend.Apply(record);
    record.checkedAt = UtcNowIso8601();
    return record;
}

void CheckRun::Work() {
    TellHistoryFailure();
    // Before the first item: a site that no longer answers as its file says gets no verdict.
    if (const SiteGate::Passage passage = m_siteGate.Pass(m_options.timeouts, &m_checking);
        passage != SiteGate::Passage::Open) {
        if (passage == SiteGate::Passage::Stopped) m_stoppedEarly = true;
        Stop();
        WorkerEnded();
        return;
    }
    SearchScanner scanner(m_options.dataDir, m_options.timeouts, &m_checking);
    const MissDiagnosis diagnosis(m_options.timeouts, &m_checking);
    for (;;) {
        const int index = TakeRow();
        if (index < 0) break;
        if (!m_checking) {
            // The index is used up: rows that no worker reached keep an empty status.
            m_stoppedEarly = true;
            break;
        }
        const int row = m_rows[static_cast<std::size_t>(index)];
        m_front->RowBegun(row, m_items[static_cast<std::size_t>(row)]);
        if (!Pause()) {
            m_stoppedEarly = true;
            RowRecord record;
            record.row = row;
            record.item = m_items[static_cast<std::size_t>(row)];
            m_front->RowChecked(record);
            break;
        }
        const RowRecord record = CheckRow(row, scanner, diagnosis);
        // Given to the history before anyone hears of it: it is on file within half a second,
        // and a front that asks the history sees it at once.
        Record(record);
        m_front->RowChecked(record);
    }
    WorkerEnded();
}

void CheckRun::Record(const RowRecord& record) {
    if (record.verdict != Verdict::None && m_historyRun != 0 && !m_historyBroken &&
        !m_options.history->RecordVerdict(m_historyRun, record))
        HistoryFailed();
    TellHistoryFailure();
}

void CheckRun::HistoryFailed() {
    if (m_historyBroken.exchange(true)) return;
    const std::string reason = m_options.history ? m_options.history->LastError() : std::string();
    std::lock_guard<std::mutex> lock(m_lock);
    m_historyError = reason;
}

void CheckRun::TellHistoryFailure() {
    if (!m_historyBroken || m_historyTold.exchange(true)) return;
    std::string reason;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        reason = m_historyError;
    }
    m_front->Message(TextHistoryNotSaved(reason));
}

void CheckRun::WorkerEnded() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (--m_activeWorkers > 0) return;
    }
    // The last worker speaks for the run; nothing of it reaches the front after this.
    const std::string gateMessage = m_siteGate.Message();
    const RunOutcome outcome = m_refused || m_siteGate.Closed() ? RunOutcome::Failed
                               : m_stoppedEarly                 ? RunOutcome::Stopped
                                                                : RunOutcome::Finished;
    if (m_historyRun != 0 && !m_historyBroken && !m_options.history->EndRun(m_historyRun, outcome))
        HistoryFailed();
    TellHistoryFailure();
    // Last of the messages: the front may take it as what the run failed of.
    if (!gateMessage.empty()) m_front->Message(gateMessage);
    if (m_refused) {
        std::string reason;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            reason = m_lastFailure;
        }
        m_front->Message(TextSearchRefused(reason));
    }
    m_front->RunEnded(outcome);
    std::lock_guard<std::mutex> lock(m_lock);
    m_ended = true;
    m_endedCv.notify_all();
}

}  // namespace sorvane
