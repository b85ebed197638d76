// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AlertController.h"

#include "app/CheckController.h"
#include "app/GbkText.h"
#include "app/WorkerQueue.h"
#include "common/CodePageConverter.h"
#include "download/DownloadFront.h"
#include "notify/AlertDelivery.h"
#include "notify/NotifyTexts.h"
#include "notify/RunReport.h"
#include "record/HistoryStore.h"

namespace sorvane {

// The queue is created with this controller as its Qt parent, so it lives exactly as long as the
// controller; Sending reports whether that queue is busy.
AlertController::AlertController(std::string settingsPath, std::shared_ptr<HistoryStore> history,
                                 QObject* parent)
    : QObject(parent), m_settingsPath(std::move(settingsPath)), m_history(std::move(history)) {
    m_queue = new WorkerQueue(this);
}

AlertController::~AlertController() = default;

bool AlertController::Sending() const { return m_queue->Busy(); }

void AlertController::CheckEnded(const FinishedCheck& check, RunOutcome outcome) {
    // A stopped or interrupted check sends nothing; a finished or failed one always builds a
    // report, even when no verdict changed.
    if (outcome == RunOutcome::Stopped || outcome == RunOutcome::Interrupted) return;
    RunReport report = MakeRunReport(check.account, check.records, check.previous, m_history.get());
    report.historyRun = check.historyRun;
    // A site change outranks the run's outcome: a check that finished but saw the site change
    // still reports SiteChanged, with the run's last message as its text.
    if (check.siteChanged) {
        report.failure = RunFailure::SiteChanged;
        report.failureText = check.lastMessage;
    } else if (outcome == RunOutcome::Failed) {
        report.failure = RunFailure::Search;
        report.failureText = check.lastMessage;
    }
    Send(std::move(report));
}

void AlertController::DownloadEnded(const std::string& gbkAccount, const DownloadSummary& summary) {
    RunReport report;
    report.account = gbkAccount;
    switch (summary.outcome) {
        // Only a download that did not complete and was not cancelled becomes a message; each
        // remaining outcome maps to its own failure kind.
        case DownloadOutcome::Completed:
        case DownloadOutcome::Cancelled:
            return;
        case DownloadOutcome::Incomplete:
            report.failure = RunFailure::DownloadIncomplete;
            break;
        case DownloadOutcome::LoginFailed:
            report.failure = RunFailure::Login;
            break;
        case DownloadOutcome::Failed:
            report.failure = RunFailure::Download;
            break;
    }
    // The reason is the last progress line DownloadStatus kept, converted to GBK; it is empty if
    // no line came before the end.
    report.failureText = QStringToGbk(m_lastStatus);
    Send(std::move(report));
}

void AlertController::Send(RunReport report) {
    NotifySettings settings;
    std::string error;
    // notify.json is read again for every message; a file that fails to load is reported through
    // Said and nothing is sent.
    if (!NotifySettingsFile::Load(m_settingsPath, settings, error)) {
        emit Said(GbkToQString(error));
        return;
    }
    // With no channel configured nothing is posted, so no history run is opened either.
    if (!settings.AnyChannel()) return;
    std::shared_ptr<HistoryStore> history = m_history;
    m_queue->Post([report = std::move(report), settings = std::move(settings), history,
                   this](const std::atomic<bool>& stop) -> std::function<void()> {
        // A failed download is a run of the history's too, so that its message has one.
        RunReport r = report;
        // Only reports without a history run (failed downloads) open one, for their account, which
        // must be non-empty; historyRun is set only if BeginRun gave a non-zero id and EndRun
        // succeeded.
        if (history && r.historyRun == 0 && !r.account.empty()) {
            const std::int64_t run = history->BeginRun(r.account, "window");
            if (run != 0 && history->EndRun(run, RunOutcome::Failed)) r.historyRun = run;
        }
        AlertMessage message;
        std::vector<DeliveryResult> results;
        AlertDelivery(DeliveryPacing::FromEnvironment())
            .DeliverRun(r, settings, history.get(), message, results, &stop);
        // Each channel that was not sent adds one text, built from its target, attempt count and
        // answer.
        QStringList failed;
        for (const DeliveryResult& d : results)
            if (!d.sent)
                failed << QString::fromStdString(
                    TextAlertNotSent(d.channel, d.target, d.attempts, d.answer));
        // The returned callable emits Said only when some channel failed, joining the texts with
        // spaces; when every channel sent, nothing is said.
        return [this, failed] {
            if (!failed.isEmpty()) emit Said(failed.join(QLatin1Char(' ')));
        };
    });
}

}  // namespace sorvane
