// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the account panel and the check buttons on the left, the item panel on
// the right, the status area below; it lays them out and wires them to the check and
// download controllers, which own the runs.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

class QAction;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace sorvane {

class AccountPanel;
class AlertController;
class CheckController;
class DownloadController;
class HistoryStore;
class ItemPanel;
class ProgressDlg;
class StatusArea;
struct DownloadSummary;
enum class RunOutcome;

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // `dataDir` ends with a separator and holds profile/ (and receives the miss record);
    // `resourceDir` holds the skin and the progress page. A portable program passes its own
    // directory for both.
    MainWindow(std::string dataDir, std::string resourceDir, QWidget* parent = nullptr);
    ~MainWindow() override;

    // How long closing waits for a run to end once it has been told to stop.
    static constexpr int kCloseWaitMs = 5000;

protected:
    // Closing while a download or check runs asks first; closing stops the run and waits
    // for it.
    void closeEvent(QCloseEvent* event) override;
    // Help (also F1 and the status area's button) and About live in the window's context menu.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QGroupBox* BuildLeftColumn();
    void Wire();
    void OnDownload();
    // `someRows`: the ticked rows when there are any, else the rows a stopped check left,
    // else every row; otherwise every row.
    void OnStartCheck(bool someRows);
    void OnRecheckFailed();
    void StartCheck(std::vector<int> rows);
    void OnCheckEnded(RunOutcome outcome);
    void OnDownloadEnded(const DownloadSummary& summary);
    // While a run works, the accounts and the check buttons rest.
    void SetWorking(bool working);
    // A box above the progress window while it shows, else above this window.
    void ShowMessage(const std::string& gbkText);
    void OnHelp();
    void OnAbout();
    void OnNotifySettings();
    void OnSchedule();
    QString SettingsPath() const;

    std::string m_dataDir;
    std::string m_resourceDir;
    AccountPanel* m_accounts = nullptr;
    QCheckBox* m_checkShield = nullptr;
    QCheckBox* m_checkDuplicate = nullptr;
    QPushButton* m_startCheck = nullptr;
    QPushButton* m_stopCheck = nullptr;
    ItemPanel* m_items = nullptr;
    StatusArea* m_status = nullptr;
    ProgressDlg* m_progress = nullptr;
    CheckController* m_check = nullptr;
    DownloadController* m_download = nullptr;
    AlertController* m_alerts = nullptr;
    QAction* m_notifyAction = nullptr;
    QAction* m_scheduleAction = nullptr;
    // Where verdicts are recorded; null when the history is off (m_historyError says why).
    std::shared_ptr<HistoryStore> m_history;
    std::string m_historyError;
    bool m_historyErrorTold = false;
};

}  // namespace sorvane
