// A list in report style: header, full-row select, grid lines, several rows selectable.
// Each cell shows its text and keeps the GBK bytes it was given.
#pragma once

#include <QTableWidget>
#include <QTimer>
#include <string>
#include <unordered_map>
#include <vector>

namespace sorvane {

class ReportList : public QTableWidget {
    Q_OBJECT

public:
    explicit ReportList(QWidget* parent = nullptr);
    ~ReportList() override;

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
    // Scrolls `row` into view at the next frame: requests within one frame come to one
    // scroll, to the last row asked for, where scrolling on every request would copy the
    // whole list picture once per checked row.
    void EnsureRowVisible(int row);

    // True when at least two rows carry exactly `gbk` in column 0.
    bool HasDuplicateName(const std::string& gbk) const;

signals:
    // A left click or double-click anywhere in the list, empty space included, sent once
    // the list has updated its selection.
    void Clicked();
    void DoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RefreshNames(int first, int last);
    void CountName(const std::string& name, int delta);

    bool m_checkBoxes = false;
    // Column 0 of every row, kept in step with the model, and how many rows carry each
    // name: a check asks for every row it checks whether its name is a duplicate, and a
    // scan of every name each time would make a check grow with the square of the list.
    std::vector<std::string> m_names;
    std::unordered_map<std::string, int> m_nameCounts;
    int m_rowToShow = -1;
    QTimer* m_scrollTimer = nullptr;
};

}  // namespace sorvane
