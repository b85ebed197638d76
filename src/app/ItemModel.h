// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the item list as a table model: texts shown from GBK, the whole title as a
// tooltip, verdict colours. Rows keep their place for as long as a run may address them;
// sorting and filtering happen in a proxy in front of the model.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ControlIds.h"
#include "app/ItemRow.h"

namespace sorvane {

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

    void SetItems(const std::vector<ItemRecord>& items);
    // The same, taking the items over instead of copying them (an account's whole list).
    void SetItems(std::vector<ItemRecord>&& items);
    void AppendItem(const ItemRecord& item);
    void Clear();

    const ItemRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const std::vector<ItemRow>& Rows() const { return m_rows; }
    std::vector<ItemRecord> Items() const;

    // The text of a cell as the list shows it, in GBK.
    std::string CellText(int row, int column) const;

    void BeginRow(int row);
    void SetVerdict(int row, Verdict verdict, int page, int position, const std::string& checkedAt,
                    const std::string& evidence);
    // Empties every row's status (and where it was found) for a new run.
    void ClearVerdicts();
    // Sets each row's previous verdict from the newest recorded one of its item.
    // Only of `rows` when given: a re-check of some rows leaves the others' comparison alone.
    void SetPrevious(const std::unordered_map<std::string, Verdict>& latest,
                     const std::vector<int>& rows = {});

    // How many rows carry exactly `name`.
    bool HasDuplicateName(const std::string& name) const;
    // Rows per verdict (index by Verdict).
    std::array<int, kVerdictCount> VerdictCounts() const;

private:
    void RowChanged(int row);

    std::vector<ItemRow> m_rows;
    std::vector<char> m_checked;
    // Counted when first asked after the list was replaced: filling 20,000 rows should not
    // wait for a count nobody may ask for.
    mutable std::unordered_map<std::string, int> m_nameCounts;
    mutable bool m_nameCountsStale = false;
};

}  // namespace sorvane
