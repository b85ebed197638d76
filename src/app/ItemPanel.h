// SPDX-License-Identifier: GPL-3.0-or-later
// The item list with what belongs to it: the verdict filter with each verdict's count, the
// re-check and export buttons, and the row menu's actions (open the page, the kept search
// page, the item's history, copy). It holds the rows of one account at a time.
#pragma once

#include <QFutureWatcher>
#include <QGroupBox>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "check/LastResults.h"
#include "profile/ProfileRecords.h"

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTimer;

namespace sorvane {

class HistoryStore;
class ItemModel;
class ItemTable;

class ItemPanel : public QGroupBox {
    Q_OBJECT

public:
    // `settingsPath` is the window's settings file (the export's last folder).
    ItemPanel(QString settingsPath, QWidget* parent = nullptr);
    // A read of last results under way ends before the panel goes.
    ~ItemPanel() override;

    ItemModel* Model() const { return m_model; }
    ItemTable* Table() const { return m_table; }
    // Where the item history comes from; null: no history.
    void SetHistory(std::shared_ptr<HistoryStore> history) { m_history = std::move(history); }

    // Shows the stored items of `account` (GBK), the last stored on top; every row shows,
    // whatever the filter was. Each row's last result from the history follows a moment
    // later: the list is there at once however long the history is.
    void ShowAccount(const std::string& account, std::vector<ItemRecord> items);
    // Waits for the last results being read, if any, and shows them: whatever goes on to
    // use the rows' verdicts (a run, a download, the failed rows) has them first.
    void SettleLastResults();
    // Shows no rows and no account.
    void ShowNothing();
    // The account whose rows these are; empty when none.
    const std::string& Account() const { return m_account; }
    // A download of `account` fills the list from empty; items of the account shown that
    // come again keep their results.
    void BeginDownload(const std::string& account);

    // A run writes into the rows: the filter shows every row, and re-checking waits.
    void BeginRun();
    // Sorting and filtering wait for the end of a run: re-sorting on every verdict would
    // cost more than the check.
    void EndRun();
    void SetRecheckEnabled(bool enabled);
    // The model rows that read 检测失败.
    std::vector<int> FailedRows();

    void OnExport();
    void OnOpenEvidence(int row);
    void OnItemHistory(int row);
    // Asks for the demotion threshold and keeps it in the settings file.
    void OnDemotionThreshold();

signals:
    void RecheckRequested();
    // Every row again, whatever a stopped check left or which rows are ticked.
    void CheckAllRequested();
    // A line for the status area.
    void Said(const QString& text);

private:
    void BuildRowMenu();
    void ShowRowMenu(int row, const QPoint& globalPos);
    void OnOpenSelected();
    void UpdateFilterCounts();
    void ShowAllRows();
    // Rows came or verdicts changed: the counts (and a filter) follow within a moment.
    void RowsChanged();
    void Copy(const QString& text) const;
    // The last results read for the rows shown, unless other rows came meanwhile.
    void ShowLastResults();

    QString m_settingsPath;
    ItemModel* m_model;
    ItemTable* m_table;
    QComboBox* m_filter;
    QPushButton* m_recheck;
    QPushButton* m_export;
    QTimer* m_refresh;
    std::shared_ptr<HistoryStore> m_history;
    std::string m_account;
    QFutureWatcher<LastResultMap>* m_lastResults;
    bool m_lastResultsDue = false;  // read for the rows shown, and not shown yet

    QMenu* m_rowMenu;
    int m_menuRow = -1;
    QAction* m_open;
    QAction* m_evidence;
    QAction* m_historyAction;
    QAction* m_copyTitle;
    QAction* m_copyId;
    QAction* m_copyLink;
    QAction* m_copyRows;
    QAction* m_tick;
    QAction* m_untick;
    QAction* m_checkAll;
    QAction* m_recheckAction;
    QAction* m_exportAction;
    QAction* m_demotion;
};

}  // namespace sorvane
