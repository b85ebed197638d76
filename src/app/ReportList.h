// SPDX-License-Identifier: GPL-3.0-or-later
// A list in report style: header, full-row select, grid lines, several rows selectable.
// Each cell shows its text and keeps the GBK bytes it was given.
#pragma once

#include <QTableWidget>
#include <string>

namespace sorvane {

class ReportList : public QTableWidget {
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);

    // Appends a left-aligned column; a width of 0 hides it for good.
    void AddColumn(const QString& header, int widthPx);
    // Gives column 0 of every row a check box.
    void SetCheckBoxes(bool on) { m_checkBoxes = on; }

    // The first selected row searched from the top, -1 when none is selected.
    int FirstSelectedRow() const;
    // The cell's GBK bytes; empty for a cell never written or out of range.
    std::string CellText(int row, int column) const;
    const std::string& CellBytes(int row, int column) const;
    void SetCellText(int row, int column, const std::string& gbk);

signals:
    // A left click or double-click anywhere in the list, empty space included, sent once
    // the list has updated its selection.
    void Clicked();
    void DoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_checkBoxes = false;
};

}  // namespace sorvane
