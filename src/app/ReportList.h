// SPDX-License-Identifier: GPL-3.0-or-later
// A list in report style (header, full-row select, grid lines) of one column of names. Each
// cell shows its text and keeps the GBK bytes it was given, which the profile needs back.
#pragma once

#include <QTableWidget>
#include <string>
#include <vector>

namespace sorvane {

class ReportList : public QTableWidget {
    Q_OBJECT

public:
    // One column under `header`, `widthPx` wide.
    ReportList(const QString& header, int widthPx, QWidget* parent = nullptr);

    // Replaces the rows, top to bottom.
    void SetNames(const std::vector<std::string>& gbkNames);
    // The name of a row in GBK; empty out of range.
    const std::string& Name(int row) const;
    // The selected row, -1 when none is.
    int SelectedRow() const;
};

}  // namespace sorvane
