// SPDX-License-Identifier: GPL-3.0-or-later
// The window's downloads: runs one on a thread it owns and joins, appends the items it reads
// to the list a block at a time, and tells the window the rest through its signals.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/WindowDownloadFront.h"
#include "check/CheckRun.h"
#include "download/DownloadWorker.h"

namespace sorvane {

class ItemModel;

class DownloadController : public QObject {
    Q_OBJECT

public:
    DownloadController(ItemModel* model, DownloadOptions options, QObject* parent = nullptr);
    // Cancels a download under way and joins it.
    ~DownloadController() override;

    DownloadOptions& Options() { return m_options; }
    // Tests replace how the worker thread is started (to make a start fail, say).
    void SetLauncher(WorkerLauncher launcher) { m_launcher = std::move(launcher); }

    // Downloads the items of `name` (GBK) onto the end of the list. False when
    // no thread could be started.
    bool Start(const std::string& name, const std::string& password);
    // Asks the download to stop at its next check point.
    void Cancel() { m_downloading = false; }
    bool Running() const { return m_front != nullptr; }
    // Cancels a download under way, waits for its end at most `limit`, then joins it.
    void Shutdown(std::chrono::milliseconds limit);

signals:
    // One line for the progress window.
    void ProgressText(const QString& text);
    void Told(const std::string& gbkText);
    // The download is over and joined.
    void Ended(const DownloadSummary& summary);

private:
    void Tell(const std::string& gbkText);
    void End(const DownloadSummary& summary);

    ItemModel* m_model;
    DownloadOptions m_options;
    WorkerLauncher m_launcher = LaunchWorker;
    std::atomic<bool> m_downloading{false};  // the Cancel flag the worker reads
    std::atomic<bool> m_finished{true};      // the worker has returned
    std::thread m_thread;
    std::shared_ptr<WindowDownloadFront> m_front;
    // The download before, kept until the next start: it may not go inside its own signal.
    std::shared_ptr<WindowDownloadFront> m_lastFront;
    int m_telling = 0;  // a message box is open: the end waits for it
    bool m_endWaits = false;
    DownloadSummary m_waitingSummary;
};

}  // namespace sorvane
