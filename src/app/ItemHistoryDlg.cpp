// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ItemHistoryDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/DialogFont.h"
#include "app/GbkText.h"
#include "app/RankChart.h"
#include "record/ResultsCsv.h"

namespace sorvane {

ItemHistoryDlg::ItemHistoryDlg(const std::string& title, const std::vector<HistoryEntry>& entries,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ItemHistoryDlg"));
    setWindowTitle(QString::fromUtf8("历史记录"));
    setFont(DialogFont(9));
    auto* layout = new QVBoxLayout(this);
    // Plain text, so characters in the name that look like markup are shown as typed; it wraps
    // instead of widening the dialog.
    auto* name = new QLabel(GbkToQString(title), this);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    layout->addWidget(name);
    m_pChart = new RankChart(entries, this);
    // The chart takes stretch 3 against the table's 2, so it gets three fifths of any spare
    // height.
    layout->addWidget(m_pChart, 3);

    // One table row per entry, in the order the entries are given; the five columns match the
    // labels set next.
    m_pTable = new QTableWidget(static_cast<int>(entries.size()), 5, this);
    m_pTable->setHorizontalHeaderLabels(
        {QString::fromUtf8("检测时间"), QString::fromUtf8("宝贝状态"),
         QString::fromUtf8("搜索位置"), QString::fromUtf8("排名"), QString::fromUtf8("原因")});
    m_pTable->verticalHeader()->hide();
    // Read-only, and a click selects a whole row.
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const HistoryEntry& e = entries[static_cast<std::size_t>(row)];
        // Times go through LocalTimeText; the verdict, position and reason texts are GBK and
        // converted for display.
        m_pTable->setItem(row, 0,
                          new QTableWidgetItem(QString::fromStdString(LocalTimeText(e.checkedAt))));
        m_pTable->setItem(row, 1, new QTableWidgetItem(GbkToQString(VerdictText(e.verdict))));
        m_pTable->setItem(row, 2,
                          new QTableWidgetItem(GbkToQString(PositionText(e.page, e.position))));
        // A rank of zero or below leaves the cell empty instead of showing a number.
        m_pTable->setItem(row, 3,
                          new QTableWidgetItem(e.rank > 0 ? QString::number(e.rank) : QString()));
        m_pTable->setItem(row, 4, new QTableWidgetItem(GbkToQString(e.reason)));
    }
    // Columns are sized to their texts before the last one stretches into what is left.
    m_pTable->resizeColumnsToContents();
    layout->addWidget(m_pTable, 2);

    auto* buttons = new QDialogButtonBox(this);
    // A single close button with the reject role; the dialog has nothing to accept.
    buttons->addButton(QString::fromUtf8("关闭"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Opens at a fixed size in pixels, which the user may change.
    resize(680, 620);
}

}  // namespace sorvane
