// SPDX-License-Identifier: GPL-3.0-or-later
// 定时检测: a daily time, the accounts checked then, and whether their items are downloaded
// first. Saving writes each ticked account's own timer and service (DailyScheduleFiles) and
// enables the timer through the user's systemd manager; where none runs, it says so and
// shows the crontab lines that do the same. Unticking an account removes its schedule. The
// dialog shows each schedule's next run and the last run the timer started.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimeEdit;

namespace sorvane {

class HistoryStore;

class ScheduleDlg : public QDialog {
    Q_OBJECT

public:
    // `accounts`: the profile's account names (GBK); `history` may be null.
    ScheduleDlg(const std::vector<std::string>& accounts, std::shared_ptr<HistoryStore> history,
                QWidget* parent = nullptr);

    // The sorvane-check the units run (found beside the program or on PATH by default).
    void SetProgram(std::string program) { m_program = std::move(program); }
    // Where the units go (the user's systemd folder by default).
    void SetUnitDir(std::string unitDir) { m_unitDir = std::move(unitDir); }

private:
    void OnSave();
    void OnRemoveAll();
    // Each account's next run and last scheduled run.
    void ShowState();

    std::vector<std::string> m_accounts;  // GBK, as the list shows them
    std::shared_ptr<HistoryStore> m_history;
    std::string m_program;
    std::string m_unitDir;
    QTimeEdit* m_time = nullptr;
    QListWidget* m_list = nullptr;
    QCheckBox* m_download = nullptr;
    QLabel* m_result = nullptr;
    QPlainTextEdit* m_crontab = nullptr;
    QLabel* m_state = nullptr;
};

}  // namespace sorvane
