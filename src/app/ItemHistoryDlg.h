// SPDX-License-Identifier: GPL-3.0-or-later
// One item's verdicts over time, newest first, from the history.
#pragma once

#include <QDialog>
#include <vector>

#include "record/HistoryStore.h"

class QTableWidget;

namespace sorvane {

class ItemHistoryDlg : public QDialog {
    Q_OBJECT

public:
    // `title` is the item's title (GBK).
    ItemHistoryDlg(const std::string& title, const std::vector<HistoryEntry>& entries,
                   QWidget* parent = nullptr);

    QTableWidget* Table() const { return m_pTable; }

private:
    QTableWidget* m_pTable = nullptr;
};

}  // namespace sorvane
