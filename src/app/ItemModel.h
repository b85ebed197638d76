// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the item list as a table model: the texts converted once as rows come in, the
// whole title as a tooltip, verdict colours. Rows keep their place for as long as a run may
// address them; sorting and filtering happen in a proxy in front of the model.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ItemRow.h"
#include "check/RunSummary.h"
#include "record/RowRecord.h"

namespace sorvane {

enum ItemColumn : int {
    kColName = 0,
    kColStatus = 1,
    kColId = 2,
    kColLink = 3,
    kColViews = 4,
    kColPosition = 5,  // where the search listed the item
    kColPrevious = 6,  // its verdict in the check before
    kItemColumnCount = 7,
};

class ItemModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Sorts a column by what it means (a verdict's order, a page and place), not its text.
    static constexpr int kSortRole = Qt::UserRole + 2;

    explicit ItemModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Replaces every row (an account's whole list).
    void SetItems(std::vector<ItemRecord> items);
    // Appends rows at the end in one block (a download's page).
    void AppendRows(std::vector<ItemRecord> items);
    void Clear() { SetItems({}); }

    const ItemRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const std::vector<ItemRow>& Rows() const { return m_rows; }
    std::vector<ItemRecord> Items() const;

    // The text of a cell as the list shows it.
    QString CellText(int row, int column) const;

    void BeginRow(int row);
    // The row's verdict and where it was found (a verdict of None empties its status).
    void SetVerdict(const RowRecord& record);
    // Empties the status (and where it was found) of `rows`, or of every row, for a new run.
    void ClearVerdicts(const std::vector<int>& rows = {});
    // Sets each row's previous verdict from the newest recorded one of its item.
    // Only of `rows` when given: a re-check of some rows leaves the others' comparison alone.
    void SetPrevious(const std::unordered_map<std::string, Verdict>& latest,
                     const std::vector<int>& rows = {});

    // Rows per verdict (index by Verdict), kept as verdicts change.
    const std::array<int, kVerdictCount>& VerdictCounts() const { return m_counts; }
    // Every row's verdict against its previous one, for the end of a run.
    RunTally Tally() const;

private:
    void RowChanged(int row);
    void AllChanged();
    ItemRow MakeRow(ItemRecord item) const;
    void Count(Verdict v, int by) { m_counts[static_cast<std::size_t>(v)] += by; }

    std::vector<ItemRow> m_rows;
    std::vector<char> m_checked;
    std::array<int, kVerdictCount> m_counts{};
};

}  // namespace sorvane
