// SPDX-License-Identifier: GPL-3.0-or-later
// The window's check runs: starts one over the item list, writes its verdicts into the
// model as they come, and owns the run and its threads until they are joined. It tells the
// window what to show through its signals; it shows nothing itself.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/WindowCheckFront.h"
#include "check/CheckRun.h"

namespace sorvane {

class ItemModel;

// What a run came to, kept from its start to the next, for the message about it.
struct FinishedCheck {
    std::string account;             // GBK
    std::vector<RowRecord> records;  // the rows that got a verdict, in list order
    std::unordered_map<std::string, Verdict> previous;  // each item's verdict before the run
    std::int64_t historyRun = 0;
    bool siteChanged = false;
    std::string lastMessage;  // GBK: the last thing the run told
};

class CheckController : public QObject {
    Q_OBJECT

public:
    CheckController(ItemModel* model, CheckOptions options, QObject* parent = nullptr);
    // Stops a run under way and joins it.
    ~CheckController() override;

    // What the runs are given; tests shorten the waits.
    CheckOptions& Options() { return m_options; }
    // Tests replace how worker threads are started (to make a start fail, say).
    void SetLauncher(WorkerLauncher launcher) { m_launcher = std::move(launcher); }

    // Checks `rows` of the list (empty: every row) for `account` (GBK). False when no
    // worker could be started: then nothing has changed.
    bool Start(const std::string& account, std::vector<int> rows);
    // No new row begins; the searches on their way are cut short.
    void Stop();
    bool Running() const { return m_run != nullptr; }
    // The last run, once it has ended.
    const FinishedCheck& LastCheck() const { return m_finished; }
    // Stops a run under way and waits for its end, at most `limit`, then joins its threads.
    void Shutdown(std::chrono::milliseconds limit);

signals:
    void Started(int rows);
    // The row a worker has just taken (the last of a batch), as a model row and its title.
    void RowBegun(int row, const QString& title);
    // Rows with a verdict of the run so far.
    void Progress(int done, int rows);
    void Told(const std::string& gbkText);
    // The run is over and joined; the list holds every verdict it gave.
    void Ended(RunOutcome outcome);

private:
    void Show(const std::vector<CheckReport>& batch);
    void Tell(const std::string& gbkText);
    void End(RunOutcome outcome);

    ItemModel* m_model;
    CheckOptions m_options;
    WorkerLauncher m_launcher = LaunchWorker;
    std::shared_ptr<WindowCheckFront> m_front;
    std::shared_ptr<CheckRun> m_run;
    // The run before, kept until the next start: it may not go inside its own front's signal.
    std::shared_ptr<WindowCheckFront> m_lastFront;
    std::shared_ptr<CheckRun> m_lastRun;
    FinishedCheck m_finished;
    int m_rows = 0;
    int m_done = 0;
    // A message box is open: the end waits for it, as it waited for the worker that told it.
    int m_telling = 0;
    bool m_endWaits = false;
    RunOutcome m_waitingOutcome = RunOutcome::Finished;
};

}  // namespace sorvane
