// SPDX-License-Identifier: GPL-3.0-or-later
// The window's messages: after its own check, and after a download that failed, it makes the
// run's report and sends it as sorvane-check does (notify.json, the same message, retries,
// the history's alerts), on a thread of its own. A channel that failed is told through Said.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

namespace sorvane {

class HistoryStore;
class WorkerQueue;
struct DownloadSummary;
struct FinishedCheck;
struct RunReport;
enum class RunOutcome;

class AlertController : public QObject {
    Q_OBJECT

public:
    // `settingsPath`: notify.json, read anew for every message; `history` may be null.
    AlertController(std::string settingsPath, std::shared_ptr<HistoryStore> history,
                    QObject* parent = nullptr);
    ~AlertController() override;

    // A check ended; one the seller stopped is no news.
    void CheckEnded(const FinishedCheck& check, RunOutcome outcome);
    // A download's progress line; the last one says why a download failed.
    void DownloadStatus(const QString& text) { m_lastStatus = text; }
    // A download ended.
    void DownloadEnded(const std::string& gbkAccount, const DownloadSummary& summary);
    // A message is on its way.
    bool Sending() const;

signals:
    // What became of a message that did not reach every channel (for the status line).
    void Said(const QString& text);

private:
    void Send(RunReport report);

    std::string m_settingsPath;
    std::shared_ptr<HistoryStore> m_history;
    WorkerQueue* m_queue = nullptr;
    QString m_lastStatus;
};

}  // namespace sorvane
