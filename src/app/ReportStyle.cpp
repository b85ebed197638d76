// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ReportStyle.h"

#include <QHeaderView>
#include <QTableView>

namespace sorvane {

// Callers may override any of these afterwards; ReportList, for example, narrows the selection to
// one row.
void ApplyReportStyle(QTableView* view) {
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(true);
    view->setWordWrap(false);
    view->setCornerButtonEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setTabKeyNavigation(false);  // Tab moves between the dialog's controls
    view->verticalHeader()->hide();
    // Fixed mode keeps every row at the view's default section size, which the user cannot drag.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view->horizontalHeader()->setHighlightSections(false);
}

}  // namespace sorvane
