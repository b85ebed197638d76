// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ItemTable.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include "app/ItemModel.h"
#include "app/ReportStyle.h"

namespace sorvane {

ItemFilterProxy::ItemFilterProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // Sorting reads kSortRole, so a column sorts by the value the model gives for that role rather
    // than by its shown text.
    setSortRole(ItemModel::kSortRole);
    // A check writes a verdict per row: re-sorting and re-filtering 20,000 rows on every
    // write would cost more than the check. The window refreshes both when a run ends.
    setDynamicSortFilter(false);
}

// Dynamic filtering is off, so a new filter has to be applied explicitly, re-testing every source
// row.
void ItemFilterProxy::SetFilter(ResultFilter filter) {
    m_filter = filter;
    invalidateFilter();
}

// All accepts a row without reading it. Any other filter is judged on the row's verdict and
// demoted flag.
bool ItemFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_filter == ResultFilter::All) return true;
    const ItemRow& r = static_cast<const ItemModel*>(sourceModel())->Row(sourceRow);
    return FilterAccepts(m_filter, r.verdict, r.demoted);
}

// The indices are source indices. The name column compares the converted titles directly; every
// other column uses the base comparison over kSortRole.
bool ItemFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* model = static_cast<const ItemModel*>(sourceModel());
    if (left.column() != kColName || right.column() != kColName)
        return QSortFilterProxyModel::lessThan(left, right);
    return model->Row(left.row()).name.compare(model->Row(right.row()).name) < 0;
}

// The table owns its proxy and shows the model only through it. Every row number in the table's
// interface is a shown row unless it says source.
ItemTable::ItemTable(ItemModel* model, QWidget* parent)
    : QTableView(parent), m_model(model), m_proxy(new ItemFilterProxy(this)) {
    m_proxy->setSourceModel(model);
    setModel(m_proxy);
    ApplyReportStyle(this);
    setSortingEnabled(true);
    // Column -1 means unsorted, so rows appear in the model's own order until a header is clicked.
    sortByColumn(-1, Qt::AscendingOrder);  // the order the items came in, until asked
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSortIndicatorShown(true);

    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setSingleShot(true);
    // A list that follows a check scrolls ten times a second: rows pass far faster than
    // anyone reads them, and every scroll repaints the whole list.
    m_scrollTimer->setInterval(100);
    // The row is mapped when the timer fires, so it follows the sort and filter in force then. A
    // row the filter hides gives an invalid index, and nothing scrolls.
    connect(m_scrollTimer, &QTimer::timeout, this, [this] {
        const QModelIndex shown = m_proxy->mapFromSource(m_model->index(m_rowToShow, 0));
        if (!m_follow || !shown.isValid()) return;
        // Marks the scroll as the view's own, so the valueChanged handler below does not turn
        // following off.
        m_scrollingForRun = true;
        scrollTo(shown);
        m_scrollingForRun = false;
    });
    // Any scroll that is not ours is the seller's: from then on the view stays put.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Following stays off until FollowRuns is called at the next run's start.
        if (!m_scrollingForRun) m_follow = false;
    });
}

int ItemTable::rowCount() const { return m_proxy->rowCount(); }

// A shown row out of range, including -1, gives -1.
int ItemTable::SourceRow(int row) const {
    const QModelIndex source = m_proxy->mapToSource(m_proxy->index(row, 0));
    return source.isValid() ? source.row() : -1;
}

QString ItemTable::CellText(int row, int column) const {
    return m_model->CellText(SourceRow(row), column);
}

// selectedRows lists only fully selected rows; the lowest shown row among them is returned.
int ItemTable::FirstSelectedRow() const {
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr || !selection->hasSelection()) return -1;
    int first = -1;
    for (const QModelIndex& index : selection->selectedRows())
        if (first < 0 || index.row() < first) first = index.row();
    return first;
}

// Sorted by shown position first, so copied rows follow the on-screen order even when the
// selection was made out of order.
std::vector<int> ItemTable::SelectedSourceRows() const {
    std::vector<int> shown;
    if (selectionModel() != nullptr)
        for (const QModelIndex& index : selectionModel()->selectedRows())
            shown.push_back(index.row());
    std::sort(shown.begin(), shown.end());
    std::vector<int> rows;
    for (const int row : shown) rows.push_back(SourceRow(row));
    return rows;
}

// Only the latest row is kept. The timer scrolls to whichever row was given last before it fired,
// at most once per 100 ms.
void ItemTable::FollowRow(int sourceRow) {
    m_rowToShow = sourceRow;
    if (m_follow && !m_scrollTimer->isActive()) m_scrollTimer->start();
}

void ItemTable::FollowRuns() { m_follow = true; }

// Writes one line per selected row with tab-separated cells, in shown order. The views column is
// not included.
QString ItemTable::SelectedRowsText() const {
    static const int kColumns[] = {kColName,     kColStatus,     kColId,       kColLink,
                                   kColPosition, kColRankChange, kColPrevious, kColCheckedAt};
    QString text;
    for (const int row : SelectedSourceRows()) {
        QStringList cells;
        for (const int column : kColumns) {
            QString cell = m_model->CellText(row, column);
            // A tab or line break inside a title would shift every later cell.
            cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
            cell.replace(QLatin1Char('\r'), QLatin1Char(' '));
            cells << cell;
        }
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void ItemTable::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void ItemTable::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

// The copy is accepted even when the text is empty, so the base view never does its own
// single-cell copy.
void ItemTable::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        const QString text = SelectedRowsText();
        if (!text.isEmpty()) QApplication::clipboard()->setText(text);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Right-clicking an unselected row selects only that row; right-clicking a selected row keeps a
// multi-row selection for the menu's copy and tick actions.
void ItemTable::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex shown = indexAt(viewport()->mapFromGlobal(event->globalPos()));
    const int sourceRow = shown.isValid() ? SourceRow(shown.row()) : -1;
    if (shown.isValid() && !selectionModel()->isRowSelected(shown.row(), QModelIndex()))
        selectRow(shown.row());
    // Emitted also off the rows, with -1, so the menu still offers the actions that need no row.
    emit RowMenuRequested(sourceRow, event->globalPos());
    event->accept();
}

}  // namespace sorvane
