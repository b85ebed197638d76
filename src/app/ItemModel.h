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
#include "check/LastResults.h"
#include "check/RunSummary.h"
#include "record/RowRecord.h"

namespace sorvane {

enum ItemColumn : int {
    kColName = 0,
    kColStatus = 1,
    kColId = 2,
    kColLink = 3,
    kColViews = 4,
    kColPosition = 5,    // where the search listed the item
    kColRankChange = 6,  // how far it moved since it was last found
    kColPrevious = 7,    // its verdict in the check before
    kColCheckedAt = 8,   // when, in local time
    kItemColumnCount = 9,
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
    // Appends rows at the end in one block (a download's page); an item that had a verdict
    // before ClearKeepingResults gets it back.
    void AppendRows(std::vector<ItemRecord> items);
    void Clear() { SetItems({}); }
    // Empties the list for rows that come again (a download): their results are kept.
    void ClearKeepingResults();
    // Each row's last result as the history keeps it, by item ID: the list as a check in
    // this window would have left it.
    void ShowResults(const LastResultMap& results);

    const ItemRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    const std::vector<ItemRow>& Rows() const { return m_rows; }
    std::vector<ItemRecord> Items() const;

    // The text of a cell as the list shows it.
    QString CellText(int row, int column) const;

    // A run is to check `rows` (empty: every row): they keep what they show until their
    // new verdict comes.
    void BeginRun(const std::vector<int>& rows);
    void BeginRow(int row);
    // The row's new verdict; what it showed before (`before`) becomes its previous one. A
    // verdict of None (a search cut short by a stop) leaves the row as it was, still due.
    void SetVerdict(const RowRecord& record, Verdict before);
    // The rows the latest run was to check and gave no verdict (it was stopped).
    std::vector<int> RowsLeft() const;
    std::vector<int> TickedRows() const;
    // Ticks or unticks `rows`.
    void SetTicked(const std::vector<int>& rows, bool ticked);
    // A new demotion threshold: each found row is judged again.
    void Rejudge(int threshold);

    // Rows per verdict (index by Verdict), kept as verdicts change, and the demoted rows.
    const std::array<int, kVerdictCount>& VerdictCounts() const { return m_counts; }
    int DemotedCount() const { return m_demoted; }
    // When the newest verdict shown was reached (ISO 8601 UTC); empty when none is shown.
    std::string NewestCheck() const;
    // The latest run's rows: each new verdict against its previous one, the rows it did not
    // reach as unchecked.
    RunTally Tally() const;

private:
    void RowChanged(int row);
    void AllChanged();
    ItemRow MakeRow(ItemRecord item) const;
    // Sets what a check said of the row, keeping the counts.
    void Apply(ItemRow& r, const RowRecord& record);
    void Count(const ItemRow& r, int by) {
        m_counts[static_cast<std::size_t>(r.verdict)] += by;
        m_demoted += r.demoted ? by : 0;
    }

    std::vector<ItemRow> m_rows;
    std::vector<char> m_checked;
    std::array<int, kVerdictCount> m_counts{};
    int m_demoted = 0;
    // Results of the rows a download is reading again, by item ID.
    std::unordered_map<std::string, ItemRow> m_kept;
};

}  // namespace sorvane
