// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ItemPanel.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include "app/AppTexts.h"
#include "app/DemotionDlg.h"
#include "app/DialogUnits.h"
#include "app/GbkText.h"
#include "app/ItemHistoryDlg.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/UiHooks.h"
#include "check/CheckTexts.h"
#include "check/LastResults.h"
#include "common/CodePageConverter.h"
#include "common/Settings.h"
#include "record/HistoryStore.h"
#include "record/ResultsCsv.h"

namespace sorvane {

namespace {

// The filter's entries, in the order of kResultFilters.
const char* const kFilterNames[] = {"全部",     "掉出搜索",      "可能被屏蔽", "排名下降",
                                    "名称重复", "检测失败",      "标题已修改", "已下架",
                                    "已删除",   "前100页未找到", "正常"};
// Each filter name lines up with the entry of kResultFilters at the same index, so the combo's
// index can be used directly to pick a filter; index 0 is the one that shows every row.
static_assert(std::size(kFilterNames) == kResultFilterCount);
constexpr int kFilterAll = 0;

// The key in the window's INI settings file that holds the folder the last successful export was
// written to.
const QString kExportFolderKey = QStringLiteral("export/folder");

// Every button in the panel is built the same way, with a fixed size in dialog units. Auto-default
// is off, so Enter pressed in a dialog holding the panel does not press them.
QPushButton* MakeButton(const char* utf8, const char* name, QSize size, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    button->setAutoDefault(false);
    return button;
}

// One exported line per row, with the same texts the list shows. A row under check exports the
// under-check text in place of its verdict.
ResultRow ExportRow(const ItemRow& r) {
    return {r.item.name,
            r.underCheck ? TextUnderCheck() : VerdictText(r.verdict),
            r.item.id,
            r.item.link,
            PositionText(r.page, r.position),
            VerdictText(r.previous),
            LocalTimeText(r.checkedAt),
            TextRankChange(r.rank, r.previousRank)};
}

}  // namespace

// Builds the filter row above the table and wires model changes to the throttled count refresh.
// Also wires the combo, buttons and table signals to their handlers.
ItemPanel::ItemPanel(QString settingsPath, QWidget* parent)
    : QGroupBox(QString::fromUtf8("宝贝列表"), parent), m_settingsPath(std::move(settingsPath)) {
    setObjectName(QStringLiteral("itemPanel"));
    setFocusPolicy(Qt::NoFocus);
    const DialogUnits du(font());
    auto* filterLabel = new QLabel(QString::fromUtf8("筛选："), this);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setFixedSize(du.Size(90, 12));
    m_recheck = MakeButton("重新检测失败项", "recheckFailed", du.Size(70, 12), this);
    m_export = MakeButton("导出结果...", "export", du.Size(74, 12), this);

    m_model = new ItemModel(this);
    m_table = new ItemTable(m_model, this);
    m_table->setObjectName(QStringLiteral("items"));
    // These columns stay in the model for copying and export but are not shown.
    for (int column : {kColId, kColLink, kColViews}) m_table->setColumnHidden(column, true);
    // The title takes the width the others leave; its tooltip has the whole of it.
    QHeaderView* header = m_table->horizontalHeader();
    // The table turns on stretching of the last section; it is turned off here so only the name
    // column absorbs spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(kColName, QHeaderView::Stretch);
    // Fixed widths in pixels for the remaining visible columns.
    m_table->setColumnWidth(kColStatus, 118);
    m_table->setColumnWidth(kColPosition, 82);
    m_table->setColumnWidth(kColRankChange, 60);
    m_table->setColumnWidth(kColPrevious, 106);
    m_table->setColumnWidth(kColCheckedAt, 104);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.X(5), du.Y(6), du.X(4), du.Y(6));
    layout->setSpacing(du.Y(3));
    auto* row = new QHBoxLayout;
    row->setSpacing(du.X(4));
    row->addWidget(filterLabel);
    // Cancels the row's spacing between the label and the combo, so the label sits right against
    // it.
    row->addSpacing(-du.X(4));
    row->addWidget(m_filter);
    row->addStretch();
    row->addWidget(m_recheck);
    row->addWidget(m_export);
    layout->addLayout(row);
    layout->addWidget(m_table, 1);

    // The counts follow the rows ten times a second, not on every verdict.
    m_refresh = new QTimer(this);
    // The timer is single-shot and is never restarted while running. A burst of changes therefore
    // refreshes once, 100 ms after the first change, not after the last.
    m_refresh->setSingleShot(true);
    m_refresh->setInterval(100);
    m_lastResults = new QFutureWatcher<LastResultMap>(this);
    // The finished signal arrives on the GUI thread; ShowLastResults itself ignores a read that is
    // no longer due.
    connect(m_lastResults, &QFutureWatcherBase::finished, this, &ItemPanel::ShowLastResults);
    connect(m_refresh, &QTimer::timeout, this, [this] {
        UpdateFilterCounts();
        // The proxy has dynamic filtering off, so a filter other than All is re-applied here.
        // Without this, rows whose verdict changed would stay in or out of view.
        if (m_table->Proxy()->Filter() != ResultFilter::All) m_table->Proxy()->invalidate();
    });
    // Verdict writes and appended rows go through the timer; a reset updates the counts at once,
    // since it replaces every row.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &ItemPanel::RowsChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ItemPanel::RowsChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, &ItemPanel::UpdateFilterCounts);
    // Fills the combo, with zero counts, before any rows arrive.
    UpdateFilterCounts();
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index -1 (an empty combo) and index 0 both map to All. For example, index 3 picks
        // kResultFilters[3].
        m_table->Proxy()->SetFilter(index <= kFilterAll
                                        ? ResultFilter::All
                                        : kResultFilters[static_cast<std::size_t>(index)]);
    });
    connect(m_recheck, &QPushButton::clicked, this, &ItemPanel::RecheckRequested);
    connect(m_export, &QPushButton::clicked, this, &ItemPanel::OnExport);
    connect(m_table, &ItemTable::DoubleClicked, this, &ItemPanel::OnOpenSelected);
    connect(m_table, &ItemTable::RowMenuRequested, this, &ItemPanel::ShowRowMenu);
    BuildRowMenu();
}

// Waits only while a read is due. ShowLastResults clears the flag after taking the result, so the
// wait never hangs on a taken future.
ItemPanel::~ItemPanel() {
    // Only a read not yet taken: a watcher with no future, or one whose result was taken,
    // would wait for ever. A read of rows no longer shown holds the history it reads.
    if (m_lastResultsDue) m_lastResults->waitForFinished();
}

// Every per-row action reads m_menuRow, which ShowRowMenu sets just before the modal exec. The row
// stays fixed while an action runs.
void ItemPanel::BuildRowMenu() {
    m_rowMenu = new QMenu(this);
    auto add = [this](const char* utf8) { return m_rowMenu->addAction(QString::fromUtf8(utf8)); };
    m_open = add("打开宝贝页面");
    m_evidence = add("查看搜索结果页");
    m_historyAction = add("历史记录");
    m_rowMenu->addSeparator();
    m_copyTitle = add("复制宝贝名");
    m_copyId = add("复制宝贝ID");
    m_copyLink = add("复制宝贝连接");
    m_copyRows = add("复制选中的行");
    // The shortcut shown matches the Copy key that ItemTable handles itself in keyPressEvent.
    m_copyRows->setShortcut(QKeySequence::Copy);
    m_rowMenu->addSeparator();
    m_tick = add("勾选选中的行");
    m_untick = add("取消全部勾选");
    m_checkAll = add("全部重新检测");
    m_recheckAction = add("重新检测失败项");
    m_exportAction = add("导出结果...");
    m_demotion = add("降权标准...");
    connect(m_open, &QAction::triggered, this,
            [this] { UiHooks::OpenLink(this, m_model->Row(m_menuRow).link); });
    connect(m_evidence, &QAction::triggered, this, [this] { OnOpenEvidence(m_menuRow); });
    connect(m_historyAction, &QAction::triggered, this, [this] { OnItemHistory(m_menuRow); });
    connect(m_copyTitle, &QAction::triggered, this, [this] { Copy(m_model->Row(m_menuRow).name); });
    connect(m_copyId, &QAction::triggered, this, [this] { Copy(m_model->Row(m_menuRow).id); });
    connect(m_copyLink, &QAction::triggered, this, [this] { Copy(m_model->Row(m_menuRow).link); });
    connect(m_copyRows, &QAction::triggered, this, [this] { Copy(m_table->SelectedRowsText()); });
    connect(m_tick, &QAction::triggered, this,
            [this] { m_model->SetTicked(m_table->SelectedSourceRows(), true); });
    connect(m_untick, &QAction::triggered, this,
            [this] { m_model->SetTicked(m_model->TickedRows(), false); });
    connect(m_checkAll, &QAction::triggered, this, &ItemPanel::CheckAllRequested);
    connect(m_demotion, &QAction::triggered, this, &ItemPanel::OnDemotionThreshold);
    connect(m_recheckAction, &QAction::triggered, this, &ItemPanel::RecheckRequested);
    connect(m_exportAction, &QAction::triggered, this, &ItemPanel::OnExport);
}

void ItemPanel::ShowRowMenu(int row, const QPoint& globalPos) {
    // Settles first, so evidence and verdicts from the history are in the rows before the menu
    // decides what to enable.
    SettleLastResults();  // the kept search page is one of them
    // The table passes -1 when the click is off any row; then every row action is disabled.
    const bool onRow = row >= 0 && row < m_model->rowCount();
    m_menuRow = onRow ? row : -1;
    for (QAction* a : {m_open, m_historyAction, m_copyTitle, m_copyId, m_copyLink})
        a->setEnabled(onRow);
    // The && keeps Row() from being called when row is out of range. The entry needs a kept search
    // page.
    m_evidence->setEnabled(onRow && !m_model->Row(row).evidence.empty());
    // Set after the loop, so this entry also needs a history store.
    m_historyAction->setEnabled(onRow && m_history != nullptr);
    // The re-check entries follow the button, whose state comes from SetRecheckEnabled.
    m_recheckAction->setEnabled(m_recheck->isEnabled());
    m_checkAll->setEnabled(m_recheck->isEnabled() && m_model->rowCount() > 0);
    m_rowMenu->exec(globalPos);
}

void ItemPanel::Copy(const QString& text) const { QApplication::clipboard()->setText(text); }

void ItemPanel::ShowAccount(const std::string& account, std::vector<ItemRecord> items) {
    // The last stored ends up first, as each item went in on top.
    std::reverse(items.begin(), items.end());
    m_model->SetItems(std::move(items));
    m_account = account;
    ShowAllRows();
    // The last results, as a check here would have left them: leaving and coming back, or
    // a restart, loses nothing. A year of history takes a moment to read, so the rows do not
    // wait for it; a read for rows no longer shown is dropped.
    m_lastResultsDue = false;
    if (!m_history) return;
    m_lastResultsDue = true;
    // Read here on the GUI thread, so the worker does not touch the settings. The results are
    // judged by the threshold as it stood when the read began.
    const int threshold = CurrentSettings().DemotionThreshold();
    // The worker holds its own copy of the shared_ptr and of the account, so neither can change
    // under it.
    m_lastResults->setFuture(QtConcurrent::run([history = m_history, account, threshold] {
        return LastResults::Load(*history, account, threshold);
    }));
}

// A no-op when nothing is due. Otherwise it blocks until the read ends and applies it at once,
// before the caller touches the verdicts.
void ItemPanel::SettleLastResults() {
    if (!m_lastResultsDue) return;
    m_lastResults->waitForFinished();
    ShowLastResults();
}

void ItemPanel::ShowLastResults() {
    // Reached both from the watcher's signal and from SettleLastResults. Whichever comes first
    // takes the result; clearing the flag makes the other return here.
    if (!m_lastResultsDue || !m_lastResults->isFinished()) return;
    m_lastResultsDue = false;
    m_model->ShowResults(m_lastResults->future().takeResult());
    UpdateFilterCounts();
    // The seller sees at once that these are results, and from when.
    const std::string newest = m_model->NewestCheck();
    // Says nothing when no row has a checked time, as for an account never checked.
    if (!newest.empty())
        emit Said(GbkToQString(LastResultsText(
            LocalTimeText(newest), FilterCount(ResultFilter::DroppedOut, m_model->VerdictCounts(),
                                               m_model->DemotedCount()))));
}

void ItemPanel::ShowNothing() {
    // A read still under way is dropped, so its results cannot land on the empty list.
    m_lastResultsDue = false;
    m_model->Clear();
    m_account.clear();
    ShowAllRows();
}

void ItemPanel::BeginDownload(const std::string& account) {
    // Settled first, so the results kept across the download include those just read from the
    // history.
    SettleLastResults();
    // The items it finds again keep their verdicts.
    if (account == m_account) {
        m_model->ClearKeepingResults();
    } else {
        m_model->Clear();
    }
    m_account = account;
    ShowAllRows();
}

void ItemPanel::ShowAllRows() {
    // A filter left on from another list would hide rows the seller has never seen.
    m_filter->setCurrentIndex(kFilterAll);
    UpdateFilterCounts();
}

void ItemPanel::BeginRun() {
    // Before the first verdict of the run, which the last results must not overwrite.
    SettleLastResults();
    ShowAllRows();
    // The table scrolls with the run again, even if the seller had scrolled away in the run
    // before.
    m_table->FollowRuns();
}

void ItemPanel::EndRun() {
    // Sorting and filtering were frozen during the run; this applies both to the final verdicts.
    m_table->Proxy()->invalidate();
    UpdateFilterCounts();
}

void ItemPanel::SetRecheckEnabled(bool enabled) { m_recheck->setEnabled(enabled); }

// Returns model rows, not shown rows, so the filter and sort do not matter. Settling first makes
// failures read from the history count.
std::vector<int> ItemPanel::FailedRows() {
    SettleLastResults();
    std::vector<int> rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->Row(row).verdict == Verdict::Failed) rows.push_back(row);
    return rows;
}

void ItemPanel::RowsChanged() {
    // Not restarting an active timer keeps the refresh from being put off for as long as verdicts
    // keep coming.
    if (!m_refresh->isActive()) m_refresh->start();
}

void ItemPanel::UpdateFilterCounts() {
    const auto& counts = m_model->VerdictCounts();
    const int current = m_filter->currentIndex();
    // Stops clear() and addItem from emitting currentIndexChanged, which would reset the proxy's
    // filter to All.
    const QSignalBlocker block(m_filter);
    m_filter->clear();
    for (std::size_t i = 0; i < kResultFilterCount; ++i)
        m_filter->addItem(
            QString::fromUtf8("%1 (%2)")
                .arg(QString::fromUtf8(kFilterNames[i]))
                .arg(FilterCount(kResultFilters[i], counts, m_model->DemotedCount())));
    // clear() leaves no selection; the earlier index is restored, or All if there was none.
    m_filter->setCurrentIndex(current < 0 ? kFilterAll : current);
}

void ItemPanel::OnOpenSelected() {
    // The selection is in shown rows; SourceRow maps the first one to the model, giving -1 when
    // nothing is selected.
    const int row = m_table->SourceRow(m_table->FirstSelectedRow());
    if (row < 0) return;
    UiHooks::OpenLink(this, m_model->Row(row).link);
}

void ItemPanel::OnExport() {
    SettleLastResults();
    std::vector<ResultRow> rows;
    // Walks the proxy's rows, so the export holds only the rows the filter shows, in the order
    // they are sorted.
    for (int shown = 0; shown < m_table->rowCount(); ++shown)
        rows.push_back(ExportRow(m_model->Row(m_table->SourceRow(shown))));
    QSettings settings(m_settingsPath, QSettings::IniFormat);
    QString folder = settings.value(kExportFolderKey).toString();
    // Falls back to the Documents folder when no folder is stored or the stored one no longer
    // exists.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString suggested = QDir(folder).filePath(QStringLiteral("results.csv"));
    const QString chosen = UiHooks::SavePath(this, suggested);
    if (chosen.isEmpty()) return;
    // The chosen path is passed to the CSV writer in the local 8-bit encoding.
    const std::string path = chosen.toLocal8Bit().toStdString();
    std::string error;
    if (!WriteResultsCsv(path, rows, error)) {
        UiHooks::ShowMessage(this, ExportFailedText(Utf8ToGbk(error)));
        return;
    }
    // The folder is remembered only after a successful write.
    settings.setValue(kExportFolderKey, QFileInfo(chosen).absolutePath());
    emit Said(GbkToQString(ExportDoneText(static_cast<int>(rows.size()), Utf8ToGbk(path))));
}

void ItemPanel::OnItemHistory(int row) {
    // The history is read here on the GUI thread, for this item of the current account only.
    if (!m_history || row < 0 || row >= m_model->rowCount()) return;
    const ItemRow& r = m_model->Row(row);
    ItemHistoryDlg dlg(r.item.name, m_history->ItemHistory(m_account, r.item.id), this);
    UiHooks::RunDialog(&dlg);
}

void ItemPanel::OnDemotionThreshold() {
    DemotionDlg dlg(CurrentSettings(), this);
    UiHooks::RunDialog(&dlg);
    // A cancelled dialog changes neither the settings nor the rows.
    if (dlg.result() != QDialog::Accepted) return;
    UseSettings(dlg.Stored());
    // The rows on show are judged by the new threshold, as the next check will be.
    m_model->Rejudge(dlg.Stored().DemotionThreshold());
    // Updated now, not through the timer, so the counts match the new judgement as soon as the
    // dialog closes.
    UpdateFilterCounts();
}

void ItemPanel::OnOpenEvidence(int row) {
    // The path is the kept search page; a row without one has its menu entry disabled.
    if (row < 0 || row >= m_model->rowCount()) return;
    UiHooks::OpenFile(this, m_model->Row(row).evidence);
}

}  // namespace sorvane
