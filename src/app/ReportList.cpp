// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReportList.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "app/GbkText.h"
#include "app/ReportStyle.h"

namespace sorvane {

namespace {

// A cell that holds its GBK bytes itself: the check reads every name for every row, and a
// trip through QVariant per read would cost more than the search it waits for. The bytes
// are still served under kGbkRole like any item data.
class GbkCell : public QTableWidgetItem {
public:
    static constexpr int kType = QTableWidgetItem::UserType + 1;

    GbkCell() : QTableWidgetItem(kType) {}

    const std::string& Bytes() const { return m_gbk; }
    void SetBytes(const std::string& gbk) {
        m_gbk = gbk;
        setText(GbkToQString(gbk));
    }

    QVariant data(int role) const override {
        if (role == kGbkRole) return GbkBytes(m_gbk);
        return QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& value) override {
        if (role == kGbkRole) {
            SetBytes(GbkString(value.toByteArray()));
            return;
        }
        QTableWidgetItem::setData(role, value);
    }
    QTableWidgetItem* clone() const override { return new GbkCell(*this); }

private:
    std::string m_gbk;
};

const GbkCell* CellAt(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* cell = table.item(row, column);
    if (cell == nullptr || cell->type() != GbkCell::kType) return nullptr;
    return static_cast<const GbkCell*>(cell);
}

const std::string& NoText() {
    static const std::string empty;
    return empty;
}

}  // namespace

ReportList::ReportList(QWidget* parent) : QTableWidget(parent) {
    ApplyReportStyle(this);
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

const std::string& ReportList::CellBytes(int row, int column) const {
    const GbkCell* cell = CellAt(*this, row, column);
    return cell != nullptr ? cell->Bytes() : NoText();
}

std::string ReportList::CellText(int row, int column) const { return CellBytes(row, column); }

void ReportList::SetCellText(int row, int column, const std::string& gbk) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QTableWidgetItem* existing = item(row, column);
    if (existing != nullptr && existing->type() == GbkCell::kType) {
        static_cast<GbkCell*>(existing)->SetBytes(gbk);
        return;
    }
    auto* cell = new GbkCell;
    const bool checkable = m_checkBoxes && column == 0;
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                   (checkable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    if (checkable) cell->setCheckState(Qt::Unchecked);
    cell->SetBytes(gbk);
    setItem(row, column, cell);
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
