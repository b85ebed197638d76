// The main window: accounts on the left, the item list on the right, the status line below.
// The worker threads reach it through MainWindowApi; each such call is carried out on the
// UI thread and returns when done.
#pragma once

#include <QDialog>
#include <atomic>
#include <functional>
#include <string>

#include "check/CheckWorker.h"
#include "common/MainWindowApi.h"
#include "common/SorvaneApp.h"
#include "download/DownloadWorker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace sorvane {

class ProgressDlg;
class ReportList;

class CSorvaneDlg : public QDialog, public MainWindowApi {
    Q_OBJECT

public:
    // `programDir` ends with a separator and holds the profile, the skin and the page.
    CSorvaneDlg(CSorvaneApp& app, std::string programDir, QWidget* parent = nullptr);
    ~CSorvaneDlg() override;

    // MainWindowApi: callable from any thread.
    std::string GetDlgItemText(int controlId) override;
    void EnableControl(int controlId, bool enable) override;
    void EnableAccountControls(bool enable) override;
    void SetStatusText(const std::string& text) override;
    void AppendItemRow(const std::string& name, const std::string& link,
                       const std::string& id) override;
    int ItemRowCount() override;
    std::string ItemText(int row, int column) override;
    void SetItemText(int row, int column, const std::string& text) override;
    void EnsureItemVisible(int row) override;
    void ClearStatusColumn() override;
    bool HasDuplicateName(const std::string& name) override;
    CheckRowStart NextCheckRow(const RowVerdict& done, const std::function<int()>& takeRow,
                               const std::atomic<bool>& checking, const std::string& statusPrefix,
                               const std::string& rowStatus) override;
    void SetProgressText(const std::string& text) override;
    void HideProgress() override;
    void ShowMessage(const std::string& text) override;

    // Refills the shopkeeper list from the profile file, last added on top. UI thread.
    void FillShopkeeperList();

    // The handlers, UI thread.
    void OnAddUser();
    void OnClickShopkeeperList();
    void OnRemoveUser();
    void OnDblClickItemList();
    void OnDownload();
    void OnStartCheck();
    void OnStopCheck();
    void OnGetLatestVersion();
    void OnAbout();

    // What the workers are given; tests shorten the waits before they click.
    DownloadOptions& DownloadSettings() { return m_downloadOptions; }
    CheckOptions& CheckSettings() { return m_checkOptions; }

    // A control by its ID, nullptr for an unknown one.
    QWidget* Control(int controlId) const;
    ReportList* ShopkeeperList() const { return m_pShopkeeperList; }
    ReportList* ItemList() const { return m_pItemList; }
    ProgressDlg* Progress() const { return m_pProgressDlg; }
    QCheckBox* ShieldCheckBox() const { return m_pCheckShield; }
    QCheckBox* DuplicateCheckBox() const { return m_pCheckDuplicate; }
    // Worker threads started by this window that have not ended yet.
    int RunningWorkers() const { return m_nRunningWorkers.load(); }

protected:
    // Enter, like Esc, closes the window.
    void keyPressEvent(QKeyEvent* event) override;
    // The About entry lives in the window's context menu (and on F1).
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void BuildControls();
    void SetEditText(QLineEdit* edit, std::string& keep, const std::string& gbk);
    // Starts `body` on a detached thread and counts it while it runs; false when no thread
    // could be created.
    bool LaunchWorker(std::function<void()> body);

    CSorvaneApp& m_app;
    std::string m_programDir;
    DownloadOptions m_downloadOptions;
    CheckOptions m_checkOptions;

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
    ReportList* m_pItemList = nullptr;
    QPushButton* m_pLatestVersion = nullptr;
    QLabel* m_pStatusLine = nullptr;
    ProgressDlg* m_pProgressDlg = nullptr;

    // The GBK bytes behind the two selection edits and the status line.
    std::string m_strShopkeeperName;
    std::string m_strShopkeeperPass;
    std::string m_strStatus;

    std::atomic<int> m_nRunningWorkers{0};
    std::atomic<bool> m_bDownloadWorkerAlive{false};
};

}  // namespace sorvane
