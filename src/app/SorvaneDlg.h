// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: accounts on the left, the item list on the right, the status line below.
// Runs report to it through their fronts (WindowCheckFront, WindowDownloadFront), which carry
// every call over to the UI thread.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QRect>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ControlIds.h"
#include "check/CheckRun.h"
#include "download/DownloadWorker.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace sorvane {

class HistoryStore;
class ItemModel;
class ItemTable;
class ProgressDlg;
class ReportList;

class CSorvaneDlg : public QDialog {
    Q_OBJECT

public:
    // `dataDir` ends with a separator and holds profile/ (and receives the miss record);
    // `resourceDir` holds the skin and the progress page. A portable program passes its own
    // directory for both.
    CSorvaneDlg(std::string dataDir, std::string resourceDir, QWidget* parent = nullptr);
    ~CSorvaneDlg() override;

    // UI thread only, from here on.
    // Text of an edit control (1013 name, 1014 password) or the status line, GBK.
    std::string GetDlgItemText(int controlId) const;
    void SetStatusText(const std::string& text);
    void AppendItemRow(const ItemRecord& item);
    void AppendItemRow(const std::string& name, const std::string& link, const std::string& id) {
        AppendItemRow(ItemRecord{name, link, id});
    }
    int ItemRowCount() const;
    std::string ItemText(int row, int column) const;
    void SetItemText(int row, int column, const std::string& text);
    void EnsureItemVisible(int row);
    bool HasDuplicateName(const std::string& name) const;
    void SetProgressText(const std::string& text);
    // A message box with an OK button (GBK text); returns when the user has answered.
    void ShowMessage(const std::string& text);

    // What the fronts carry over.
    bool IsCurrentRun(int serial) const { return serial == m_nRunSerial; }
    void ShowRowBegun(int row, const ItemRecord& item);
    void ShowRowChecked(const RowRecord& record);
    void ShowRunEnded(RunOutcome outcome);
    void ShowPageBegun(int page, int itemsSoFar);
    void ShowDownloadEnded(const DownloadSummary& summary);

    // Refills the shopkeeper list from the profile file, last added on top.
    void FillShopkeeperList();

    // The handlers.
    void OnAddUser();
    void OnClickShopkeeperList();
    void OnRemoveUser();
    void OnDblClickItemList();
    void OnDownload();
    void OnStartCheck();
    void OnStopCheck();
    // Checks again the rows that read 检测失败.
    void OnRecheckFailed();
    // Asks where to, and writes the rows as shown to a CSV file.
    void OnExport();
    // The row's context menu at `globalPos` (row -1: over empty space).
    void OnRowMenu(int row, const QPoint& globalPos);
    void OnItemHistory(int row);
    void OnOpenEvidence(int row);
    void OnGetLatestVersion();
    void OnAbout();

    // What the runs are given; tests shorten the waits before they click.
    DownloadOptions& DownloadSettings() { return m_downloadOptions; }
    CheckOptions& CheckSettings() { return m_checkOptions; }
    // Tests replace how worker threads are started (to make a start fail, say).
    void SetLauncher(WorkerLauncher launcher) { m_launcher = std::move(launcher); }

    // A control by its ID, nullptr for an unknown one.
    QWidget* Control(int controlId) const;
    ReportList* ShopkeeperList() const { return m_pShopkeeperList; }
    ItemTable* ItemList() const { return m_pItemList; }
    ItemModel* Items() const { return m_pItems; }
    QComboBox* VerdictFilter() const { return m_pFilter; }
    QProgressBar* CheckProgress() const { return m_pCheckProgress; }
    // The filter entries: every row, then one verdict each.
    static constexpr int kFilterAll = 0;
    ProgressDlg* Progress() const { return m_pProgressDlg; }
    QCheckBox* ShieldCheckBox() const { return m_pCheckShield; }
    QCheckBox* DuplicateCheckBox() const { return m_pCheckDuplicate; }
    // Worker threads started by this window that have not ended yet.
    int RunningWorkers() const { return m_nRunningWorkers.load(); }
    bool CheckRunning() const { return m_checkRun != nullptr; }
    bool DownloadRunning() const { return m_downloading != nullptr; }

protected:
    // Enter never closes the window; Esc closes it as the close box does.
    void keyPressEvent(QKeyEvent* event) override;
    // Closing while a download or check runs asks first.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The About entry lives in the window's context menu (and on F1).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A control that keeps its place against the window's right or bottom edge, or grows
    // with it, as the window is resized.
    struct Anchor {
        QWidget* widget;
        QRect base;
        bool moveX, moveY, growW, growH;
    };

    void BuildControls();
    bool ConfirmClose();
    void StartCheck(std::vector<int> rows);
    void UpdateFilterCounts();
    void UpdateCheckProgress();
    std::string RunSummaryText(RunOutcome outcome) const;
    std::string WindowSettingsPath() const;
    void SetEditText(QLineEdit* edit, std::string& keep, const std::string& gbk);
    void EnableAccountControls(bool enable);
    // Reads the account's stored items and shows them; ShowItems shows items already read.
    void ShowStoredItems(const std::string& name);
    void ShowItems(const std::string& name, std::vector<ItemRecord> items);
    std::vector<ItemRecord> ListedItems() const;
    // Starts `body` on a detached thread and counts it while it runs; false when no thread
    // could be created.
    bool LaunchWorker(std::function<void()> body);

    std::string m_dataDir;
    std::string m_resourceDir;
    DownloadOptions m_downloadOptions;
    CheckOptions m_checkOptions;
    WorkerLauncher m_launcher;

    ReportList* m_pShopkeeperList = nullptr;
    QPushButton* m_pAddUser = nullptr;
    QPushButton* m_pRemoveUser = nullptr;
    QPushButton* m_pDownload = nullptr;
    QLineEdit* m_pShopkeeperName = nullptr;
    QLineEdit* m_pShopkeeperPass = nullptr;
    QCheckBox* m_pCheckShield = nullptr;
    QCheckBox* m_pCheckDuplicate = nullptr;
    QPushButton* m_pStartCheck = nullptr;
    QPushButton* m_pStopCheck = nullptr;
    ItemModel* m_pItems = nullptr;
    ItemTable* m_pItemList = nullptr;
    QComboBox* m_pFilter = nullptr;
    QPushButton* m_pRecheck = nullptr;
    QPushButton* m_pExport = nullptr;
    QProgressBar* m_pCheckProgress = nullptr;
    QPushButton* m_pLatestVersion = nullptr;
    std::vector<Anchor> m_anchors;
    QSize m_baseSize;
    QLabel* m_pStatusLine = nullptr;
    ProgressDlg* m_pProgressDlg = nullptr;

    // The GBK bytes behind the two selection edits and the status line.
    std::string m_strShopkeeperName;
    std::string m_strShopkeeperPass;
    std::string m_strStatus;

    // The check run under way, if any; its serial tells its calls from a finished run's.
    std::shared_ptr<CheckRun> m_checkRun;
    int m_nRunSerial = 0;
    int m_nRunRows = 0;
    int m_nRunDone = 0;
    QElapsedTimer m_runClock;
    // The account whose items the list shows.
    std::string m_strListAccount;
    // Where verdicts are recorded; null when the history is off (m_strHistoryError says why).
    std::shared_ptr<HistoryStore> m_history;
    std::string m_strHistoryError;
    bool m_bHistoryErrorTold = false;
    // The download under way (its Cancel flag), if any, and the account it reads.
    std::shared_ptr<std::atomic<bool>> m_downloading;
    std::string m_strDownloadName;
    std::atomic<int> m_nRunningWorkers{0};
};

}  // namespace sorvane
