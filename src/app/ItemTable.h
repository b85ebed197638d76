// SPDX-License-Identifier: GPL-3.0-or-later
// The item list: a report-style view over the item rows, sortable by any column and
// filtered by verdict, that follows the row under check only while the seller lets it.
#pragma once

#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <vector>

#include "check/ResultFilter.h"

namespace sorvane {

class ItemModel;

// Sorts by each column's meaning and shows only the rows of one filter entry when asked.
class ItemFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ItemFilterProxy(QObject* parent = nullptr);
    void SetFilter(ResultFilter filter);
    ResultFilter Filter() const { return m_filter; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Straight from the rows, without a QVariant per comparison.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    ResultFilter m_filter = ResultFilter::All;
};

class ItemTable : public QTableView {
    Q_OBJECT

public:
    ItemTable(ItemModel* model, QWidget* parent = nullptr);

    ItemModel* Items() const { return m_model; }
    ItemFilterProxy* Proxy() const { return m_proxy; }

    // Rows as shown (after sorting and filtering).
    int rowCount() const;
    // The text of a cell as shown, by shown row.
    QString CellText(int row, int column) const;
    // The first selected row as shown, -1 when none.
    int FirstSelectedRow() const;
    // The model row behind a shown row, -1 when none.
    int SourceRow(int row) const;
    // The model rows of the selection, in shown order.
    std::vector<int> SelectedSourceRows() const;

    // Scrolls the model row into view within a tenth of a second, unless the seller has scrolled
    // away since FollowRuns(): then the view stays where the seller put it.
    void FollowRow(int sourceRow);
    void FollowRuns();

    // The selected rows as tab-separated lines (UTF-8 for the clipboard).
    QString SelectedRowsText() const;

signals:
    // A left click or double-click anywhere in the list, empty space included, sent once
    // the view has updated its selection.
    void Clicked();
    void DoubleClicked();
    // A context menu asked for at `globalPos` over model row `sourceRow` (-1: none).
    void RowMenuRequested(int sourceRow, const QPoint& globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    ItemModel* m_model;
    ItemFilterProxy* m_proxy;
    QTimer* m_scrollTimer;
    int m_rowToShow = -1;
    bool m_follow = true;
    bool m_scrollingForRun = false;
};

}  // namespace sorvane
