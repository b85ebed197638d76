// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReportList.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include "app/GbkText.h"
#include "app/ReportStyle.h"

namespace sorvane {

namespace {

// A cell that holds the GBK bytes of its name beside the text it shows.
class GbkCell : public QTableWidgetItem {
public:
    // This type lets Name() tell these cells from plain items before it does the static_cast.
    static constexpr int kType = QTableWidgetItem::UserType + 1;

    explicit GbkCell(std::string gbk)
        : QTableWidgetItem(GbkToQString(gbk), kType), m_gbk(std::move(gbk)) {
        // Without ItemIsEditable, the cell cannot be edited.
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }

    const std::string& Bytes() const { return m_gbk; }
    // The whole GbkCell is copied, so a clone keeps its bytes and its kType.
    QTableWidgetItem* clone() const override { return new GbkCell(*this); }

private:
    std::string m_gbk;
};

}  // namespace

ReportList::ReportList(const QString& header, int widthPx, QWidget* parent)
    : QTableWidget(0, 1, parent) {
    // The shared style sets ExtendedSelection; the next call must come after it to narrow the
    // selection to one row.
    ApplyReportStyle(this);
    // One account is the current one: the selection is it.
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(false);
    auto* head = new QTableWidgetItem(header);
    head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(0, head);
    setColumnWidth(0, widthPx);
    // Each row is the font's height plus 5 pixels; the style fixes the section size.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
}

void ReportList::SetNames(const std::vector<std::string>& gbkNames) {
    // Clearing to 0 rows first drops the old cells, so every row gets a new GbkCell.
    setRowCount(0);
    setRowCount(static_cast<int>(gbkNames.size()));
    for (int row = 0; row < rowCount(); ++row)
        setItem(row, 0, new GbkCell(gbkNames[static_cast<std::size_t>(row)]));
}

const std::string& ReportList::Name(int row) const {
    // A static empty string keeps the returned reference valid for a missing or foreign cell.
    static const std::string none;
    const QTableWidgetItem* cell = item(row, 0);
    if (cell == nullptr || cell->type() != GbkCell::kType) return none;
    return static_cast<const GbkCell*>(cell)->Bytes();
}

int ReportList::SelectedRow() const {
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr) return -1;
    const QModelIndexList rows = selection->selectedRows();
    // With single selection there is at most one row, so the first one is the answer.
    return rows.isEmpty() ? -1 : rows.front().row();
}

}  // namespace sorvane
