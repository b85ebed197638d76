// SPDX-License-Identifier: GPL-3.0-or-later
// The report style that every list of the windows shares: header, full-row select, grid
// lines, several rows selectable, no editing, Tab leaving the list.
#pragma once

class QTableView;

namespace sorvane {

void ApplyReportStyle(QTableView* view);

}  // namespace sorvane
