// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/AccountCheck.h"

#include <atomic>
#include <thread>

#include "check/CheckRun.h"
#include "check/CheckTexts.h"
#include "common/CodePageConverter.h"
#include "console/ConsoleCheckFront.h"
#include "console/ConsoleDownloadFront.h"
#include "console/ConsoleOptions.h"
#include "console/ConsoleOutput.h"
#include "console/RunSummary.h"
#include "console/SignalWatcher.h"
#include "download/DownloadWorker.h"
#include "profile/AccountPasswords.h"
#include "profile/ProfileStore.h"
#include "record/HistoryStore.h"

namespace sorvane::console {

AccountCheck::AccountCheck(ConsoleContext& context, std::string gbkAccount) : m_context(context) {
    m_result.account = std::move(gbkAccount);
}

AccountResult AccountCheck::Run() {
    std::string password;
    std::vector<ItemRecord> items;
    bool inKeyring = false;
    ProfileStore(m_context.dataDir).LoadShopkeeper(m_result.account, password, items, &inKeyring);
    if (m_context.options.download && inKeyring && !KeyringPassword(password)) return m_result;
    if (m_context.options.download && !Download(password, items)) return m_result;

    if (m_context.history) m_result.previous = m_context.history->LatestVerdicts(m_result.account);
    std::vector<int> rows;
    if (m_context.options.onlyFailed) {
        for (int row = 0; row < static_cast<int>(items.size()); ++row) {
            const auto it = m_result.previous.find(items[static_cast<std::size_t>(row)].id);
            if (it != m_result.previous.end() && it->second == Verdict::Failed) rows.push_back(row);
        }
        if (rows.empty()) {
            m_result.note = "没有上次检测失败的宝贝。";
            return m_result;
        }
    }
    if (items.empty()) {
        // A schedule that checks nothing every morning must not pass for "all normal".
        m_result.note = "宝贝列表中没有宝贝，请与 --download 一起运行，先下载宝贝。";
        m_result.nothingStored = true;
        return m_result;
    }
    Check(items, rows);
    m_result.interrupted = m_context.signals.Interrupted();
    CompareWithPrevious(m_result);
    return m_result;
}

std::string AccountCheck::TriggerName() const {
    return m_context.options.scheduled ? "scheduled" : "console";
}

void AccountCheck::RecordFailedRun() {
    // A run that never reached its check is a run all the same: a schedule's history shows
    // the morning its login failed, and its message has a run to belong to.
    if (!m_context.history) return;
    const std::int64_t run = m_context.history->BeginRun(m_result.account, TriggerName());
    if (run != 0 && m_context.history->EndRun(run, RunOutcome::Failed)) m_result.historyRun = run;
}

bool AccountCheck::KeyringPassword(std::string& password) {
    std::string error;
    if (AccountPasswords(m_context.dataDir).Get(m_result.account, password, error) ==
        AccountPasswords::Found::Ok)
        return true;
    // Said as it is, not tried as a login with no password: a timer without a desktop
    // session reaches no keyring.
    m_context.out.Error(GbkToUtf8(error));
    m_result.failure = error;
    m_result.failureKind = RunFailure::Login;
    RecordFailedRun();
    return false;
}

bool AccountCheck::Download(const std::string& password, std::vector<ItemRecord>& items) {
    if (m_context.signals.Interrupted()) {
        m_result.interrupted = true;
        return false;
    }
    std::atomic<bool> downloading{true};
    m_context.signals.OnInterrupt([&downloading] { downloading = false; });
    ConsoleDownloadFront front(m_context.out);
    DownloadOptions options;
    options.dataDir = m_context.dataDir;
    // The wait lets a progress window's text be read; a console's lines stay.
    const DownloadSummary summary =
        RunDownload(m_result.account, password, front, downloading, options);
    m_context.signals.OnInterrupt({});
    switch (summary.outcome) {
        case DownloadOutcome::Completed:
            break;
        case DownloadOutcome::Incomplete:
            // The items that were read are checked all the same.
            m_result.failure = front.LastStatus();
            m_result.failureKind = RunFailure::DownloadIncomplete;
            break;
        case DownloadOutcome::LoginFailed:
        case DownloadOutcome::Failed:
            m_result.failure = front.LastStatus();
            m_result.failureKind = summary.outcome == DownloadOutcome::LoginFailed
                                       ? RunFailure::Login
                                       : RunFailure::Download;
            if (summary.siteChanged) {
                m_result.siteChanged = true;
                m_result.failureKind = RunFailure::SiteChanged;
            }
            RecordFailedRun();
            return false;
        case DownloadOutcome::Cancelled:
            m_result.interrupted = true;
            return false;
    }
    items = front.Items();
    return true;
}

void AccountCheck::Check(const std::vector<ItemRecord>& items, const std::vector<int>& rows) {
    CheckOptions options;
    options.dataDir = m_context.dataDir;
    options.evidenceDir = m_context.profileDir + "evidence/";
    options.pause = m_context.pause;
    options.history = m_context.history;
    options.account = m_result.account;
    options.trigger = TriggerName();
    if (m_context.options.demotionThreshold > 0)
        options.demotionThreshold = m_context.options.demotionThreshold;
    const int count = rows.empty() ? static_cast<int>(items.size()) : static_cast<int>(rows.size());
    auto front = std::make_shared<ConsoleCheckFront>(m_context.out, m_result.account, count);
    auto run = CheckRun::Create(items, rows, front, options);
    m_context.signals.OnInterrupt([run] { run->Stop(); });

    // The run joins its threads before it goes: nothing of it outlives the program.
    const bool started = run->Start();
    if (started) run->WaitUntilEnded();
    m_result.historyRun = run->HistoryRunId();
    run->Join();
    m_context.signals.OnInterrupt({});

    // Each result is held once: moved from the front into the rows.
    auto records = front->TakeRecords();
    m_result.rows.reserve(rows.empty() ? items.size() : rows.size());
    auto add = [&](int row) {
        const auto it = records.find(row);
        if (it != records.end()) {
            m_result.rows.push_back(std::move(it->second));
            return;
        }
        RowRecord none;
        none.row = row;
        none.item = items[static_cast<std::size_t>(row)];
        m_result.rows.push_back(none);
    };
    if (rows.empty()) {
        for (int row = 0; row < static_cast<int>(items.size()); ++row) add(row);
    } else {
        for (const int row : rows) add(row);
    }
    if (!started) {
        static const std::string kNoThreads = Utf8ToGbk("无法启动检测线程");
        m_result.failure = kNoThreads;
        m_result.failureKind = RunFailure::Run;
    } else if (front->Outcome() == RunOutcome::Failed) {
        // The run's last message says why it stopped.
        m_result.failure = front->LastMessage();
        m_result.failureKind = RunFailure::Search;
    }
    if (run->SiteChanged()) {
        // The site no longer looks as its file says: what the run told is the failure.
        m_result.siteChanged = true;
        m_result.failure = front->LastMessage();
        m_result.failureKind = RunFailure::SiteChanged;
    }
}

}  // namespace sorvane::console
