// SPDX-License-Identifier: GPL-3.0-or-later
// One item's rank over its checks as a chart, and its verdicts, newest first, with their
// causes, from the history. Times are local.
#pragma once

#include <QDialog>
#include <vector>

#include "record/HistoryStore.h"

class QTableWidget;

namespace sorvane {

class RankChart;

class ItemHistoryDlg : public QDialog {
    Q_OBJECT

public:
    // `title` is the item's title (GBK).
    ItemHistoryDlg(const std::string& title, const std::vector<HistoryEntry>& entries,
                   QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_pTable; }
    RankChart* Chart() const { return m_pChart; }

private:
    QTableWidget* m_pTable = nullptr;
    RankChart* m_pChart = nullptr;
};

}  // namespace sorvane
