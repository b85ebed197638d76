#include "app/ReportList.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "app/GbkText.h"
#include "check/HasDuplicateName.h"

namespace sorvane {

ReportList::ReportList(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);  // Tab moves between the dialog's controls
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(false);
}

void ReportList::AddColumn(const QString& header, int widthPx) {
    const int column = columnCount();
    setColumnCount(column + 1);
    auto* head = new QTableWidgetItem(header);
    head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, head);
    if (widthPx <= 0) {
        setColumnHidden(column, true);
    } else {
        setColumnWidth(column, widthPx);
    }
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
}

int ReportList::FirstSelectedRow() const {
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr || !selection->hasSelection()) return -1;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (selection->isRowSelected(row, QModelIndex())) return row;
    }
    return -1;
}

std::string ReportList::CellText(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) return std::string();
    return GbkString(cell->data(kGbkRole).toByteArray());
}

void ReportList::SetCellText(int row, int column, const std::string& gbk) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QTableWidgetItem* cell = item(row, column);
    if (cell == nullptr) {
        cell = new QTableWidgetItem;
        cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                       (m_checkBoxes && column == 0 ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
        if (m_checkBoxes && column == 0) cell->setCheckState(Qt::Unchecked);
        setItem(row, column, cell);
    }
    cell->setData(kGbkRole, GbkBytes(gbk));
    cell->setText(GbkToQString(gbk));
}

bool ReportList::HasDuplicate(int column, const std::string& gbk) const {
    return ListHasDuplicateName(
        gbk, [this] { return rowCount(); }, [&](int row) { return CellText(row, column); });
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

}  // namespace sorvane
