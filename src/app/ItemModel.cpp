// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ItemModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <limits>

#include "app/GbkText.h"
#include "check/CheckTexts.h"
#include "check/RankTrend.h"
#include "record/ResultsCsv.h"

namespace sorvane {

namespace {

// Header captions in UTF-8, indexed by column number; headerData converts the one asked for on
// each call.
const char* const kHeaders[kItemColumnCount] = {
    "宝贝名",   "宝贝状态", "宝贝ID",   "宝贝连接", "浏览量连接",
    "搜索位置", "排名变化", "上次状态", "检测时间",
};

// Each verdict's text, converted once.
const QString& ShownVerdict(Verdict v) {
    // Built on first use and indexed by the verdict's numeric value, so verdicts are taken to run
    // from 0 to kVerdictCount - 1.
    static const std::array<QString, kVerdictCount> texts = [] {
        std::array<QString, kVerdictCount> t;
        for (std::size_t i = 0; i < kVerdictCount; ++i)
            t[i] = GbkToQString(VerdictText(static_cast<Verdict>(i)));
        return t;
    }();
    return texts[static_cast<std::size_t>(v)];
}

// The text shown while a row is being checked, converted once.
const QString& ShownUnderCheck() {
    static const QString text = GbkToQString(TextUnderCheck());
    return text;
}

// Verdicts in the order a seller wants to see them first when sorting.
int VerdictOrder(Verdict v) {
    // A lower value sorts first in ascending order; None, and anything not listed, gets 6 and
    // sorts last.
    switch (v) {
        case Verdict::Shielded:
            return 0;
        case Verdict::Failed:
            return 1;
        case Verdict::TitleChanged:
        case Verdict::Removed:
            return 2;
        case Verdict::Delisted:
        case Verdict::BeyondDepth:
            return 3;
        case Verdict::Duplicate:
            return 4;
        case Verdict::Normal:
            return 5;
        case Verdict::None:
            break;
    }
    return 6;
}

// Verdicts without a colour get an invalid QColor; callers test isValid() and then return no
// brush.
QColor VerdictColour(Verdict v) {
    switch (v) {
        case Verdict::Shielded:
            return QColor(0xC6, 0x28, 0x28);
        case Verdict::Duplicate:
            return QColor(0xD8, 0x6A, 0x00);
        case Verdict::Failed:
            return QColor(0x80, 0x80, 0x80);
        default:
            return QColor();
    }
}

}  // namespace

ItemModel::ItemModel(QObject* parent) : QAbstractTableModel(parent) {}

int ItemModel::rowCount(const QModelIndex& parent) const {
    // A flat table: the root has every row, and no row has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kItemColumnCount;
}

QString ItemModel::CellText(int row, int column) const {
    // Rows out of range give an empty text, as do columns not listed below.
    if (row < 0 || row >= rowCount()) return {};
    const ItemRow& r = Row(row);
    switch (column) {
        case kColName:
            return r.name;
        case kColStatus:
            // While a row is under check, that mark replaces its verdict in the status column.
            return r.underCheck ? ShownUnderCheck() : ShownVerdict(r.verdict);
        case kColId:
            return r.id;
        case kColLink:
            return r.link;
        case kColPosition:
            // Page 0 means the search never listed the item, so the cell stays empty.
            return r.page == 0 ? QString() : GbkToQString(PositionText(r.page, r.position));
        case kColRankChange:
            return GbkToQString(TextRankChange(r.rank, r.previousRank));
        case kColPrevious:
            return ShownVerdict(r.previous);
        case kColCheckedAt:
            return QString::fromStdString(LocalTimeText(r.checkedAt));
        default:
            return {};
    }
}

QVariant ItemModel::data(const QModelIndex& index, int role) const {
    // An invalid or out-of-range index yields no data for any role.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const int row = index.row();
    const int column = index.column();
    const ItemRow& r = Row(row);
    switch (role) {
        case Qt::DisplayRole:
            return CellText(row, column);
        case Qt::ToolTipRole: {
            // Long titles are cut by the column: the tooltip shows them whole. A failed row
            // says why, wherever the pointer rests on it.
            QString tip = column == kColName ? r.name : QString();
            // A failed row's reason is added on a new line below the name in the name column, and
            // is the whole tooltip in every other column.
            if (r.verdict == Verdict::Failed && !r.reason.empty())
                tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + GbkToQString(r.reason);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::CheckStateRole:
            if (column != kColName) return {};
            // m_checked holds one char per row, 0 or 1, kept the same length as m_rows.
            return m_checked[static_cast<std::size_t>(row)] ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole: {
            // A dropped row is coloured in the shielded red in every column, before any colour of
            // its own column is considered.
            if (r.Dropped()) return QBrush(VerdictColour(Verdict::Shielded));
            if (column == kColStatus && !r.underCheck) {
                const QColor colour = VerdictColour(r.verdict);
                if (colour.isValid()) return QBrush(colour);
            }
            // Green when the rank improved, the earlier rank being larger: 12 before and 5 now.
            if (column == kColRankChange && r.rank > 0 && r.previousRank > r.rank)
                return QBrush(QColor(0x2E, 0x7D, 0x32));
            if (column == kColPrevious) {
                const QColor colour = VerdictColour(r.previous);
                if (colour.isValid()) return QBrush(colour);
            }
            return {};
        }
        case kSortRole:
            switch (column) {
                case kColStatus:
                    return VerdictOrder(r.verdict);
                case kColPrevious:
                    return VerdictOrder(r.previous);
                case kColPosition:
                    // The key is page * 10000 + position, so page 2, position 3 (20003) sorts
                    // after page 1, position 40 (10040); rows never found sort last.
                    return r.page == 0 ? std::numeric_limits<int>::max()
                                       : r.page * 10000 + r.position;
                // The steepest falls first; new ranks, then rows without one, last.
                case kColRankChange:
                    if (r.rank <= 0) return std::numeric_limits<int>::max();
                    if (r.previousRank <= 0) return std::numeric_limits<int>::max() - 1;
                    // A fall from 5 to 12 gives -7, so in ascending order bigger falls come before
                    // smaller ones and before gains.
                    return r.previousRank - r.rank;
                case kColCheckedAt:
                    // Check times sort as text.
                    return QString::fromStdString(r.checkedAt);
                default:
                    // Other columns sort by the text they display.
                    return CellText(row, column);
            }
        default:
            return {};
    }
}

bool ItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the name column's tick can be set; every other column or role is refused with false.
    if (!index.isValid() || index.column() != kColName || role != Qt::CheckStateRole) return false;
    m_checked[static_cast<std::size_t>(index.row())] =
        value.toInt() == Qt::Checked ? char{1} : char{0};
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Every valid cell is selectable and enabled; only name cells carry a tick box.
    if (index.column() == kColName) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kItemColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(kHeaders[section]);
}

ItemRow ItemModel::MakeRow(ItemRecord item) const {
    ItemRow row;
    // An item whose id was kept by ClearKeepingResults starts with its old results, marked outside
    // any run and not under check.
    if (const auto it = m_kept.find(item.id); it != m_kept.end()) {
        row = it->second;
        row.run = RunMark::Outside;
        row.underCheck = false;
    }
    // The display texts and the record always come from the new item, even for a kept row.
    row.name = GbkToQString(item.name);
    row.id = GbkToQString(item.id);
    row.link = GbkToQString(item.link);
    row.item = std::move(item);
    return row;
}

void ItemModel::SetItems(std::vector<ItemRecord> items) {
    beginResetModel();
    // The kept results are dropped before the rows are made, so a full reset starts every row
    // without results.
    m_kept.clear();
    m_rows.clear();
    m_rows.reserve(items.size());
    for (ItemRecord& item : items) m_rows.push_back(MakeRow(std::move(item)));
    // All ticks clear, and the counts are rebuilt from scratch over the new rows.
    m_checked.assign(m_rows.size(), 0);
    m_counts = {};
    m_demoted = 0;
    for (const ItemRow& r : m_rows) Count(r, 1);
    endResetModel();
}

void ItemModel::ClearKeepingResults() {
    std::unordered_map<std::string, ItemRow> kept;
    // Only rows with a verdict are kept, keyed by item id; for a repeated id, emplace keeps the
    // first row.
    for (ItemRow& r : m_rows)
        if (r.verdict != Verdict::None) kept.emplace(r.item.id, std::move(r));
    Clear();
    // Set after Clear(), so whatever Clear() does, the kept rows survive for the AppendRows that
    // follow.
    m_kept = std::move(kept);
}

void ItemModel::AppendRows(std::vector<ItemRecord> items) {
    // An empty block returns early, since it would make the last inserted row one less than the
    // first.
    if (items.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
    for (ItemRecord& item : items) {
        m_rows.push_back(MakeRow(std::move(item)));
        Count(m_rows.back(), 1);
    }
    // Appended rows start unticked; ticks on earlier rows are kept.
    m_checked.resize(m_rows.size(), 0);
    endInsertRows();
}

std::vector<ItemRecord> ItemModel::Items() const {
    std::vector<ItemRecord> items;
    items.reserve(m_rows.size());
    for (const ItemRow& r : m_rows) items.push_back(r.item);
    return items;
}

void ItemModel::RowChanged(int row) {
    // Repaints every column of one row.
    emit dataChanged(index(row, 0), index(row, kItemColumnCount - 1));
}

void ItemModel::AllChanged() {
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kItemColumnCount - 1));
}

void ItemModel::Apply(ItemRow& r, const RowRecord& record) {
    // Removing the row from the counts before the change and adding it back after keeps the counts
    // matching the row's new state; the previous verdict and run mark are left alone.
    Count(r, -1);
    r.verdict = record.verdict;
    r.page = record.page;
    r.position = record.position;
    r.rank = record.rank;
    r.previousRank = record.previousRank;
    r.demoted = record.demoted;
    r.checkedAt = record.checkedAt;
    r.evidence = record.evidence;
    r.reason = record.reason;
    Count(r, 1);
}

void ItemModel::ShowResults(const LastResultMap& results) {
    for (ItemRow& r : m_rows) {
        // Rows whose id has no result keep what they show; the whole table is repainted once at
        // the end.
        const auto it = results.find(r.item.id);
        if (it == results.end()) continue;
        Apply(r, it->second.record);
        r.previous = it->second.before;
    }
    AllChanged();
}

void ItemModel::BeginRun(const std::vector<int>& rows) {
    // An empty list means every row is due. Otherwise only listed rows in range are due and the
    // rest are outside; any under-check mark is cleared.
    const RunMark outside = rows.empty() ? RunMark::Due : RunMark::Outside;
    for (ItemRow& r : m_rows) {
        r.run = outside;
        r.underCheck = false;
    }
    for (const int row : rows)
        if (row >= 0 && row < rowCount()) m_rows[static_cast<std::size_t>(row)].run = RunMark::Due;
    AllChanged();
}

void ItemModel::BeginRow(int row) {
    // Rows out of range are ignored.
    if (row < 0 || row >= rowCount()) return;
    m_rows[static_cast<std::size_t>(row)].underCheck = true;
    RowChanged(row);
}

void ItemModel::SetVerdict(const RowRecord& record, Verdict before) {
    if (record.row < 0 || record.row >= rowCount()) return;
    ItemRow& r = m_rows[static_cast<std::size_t>(record.row)];
    r.underCheck = false;
    // A record without a verdict only clears the under-check mark; the row stays due, so RowsLeft
    // still lists it.
    if (record.verdict != Verdict::None) {
        Apply(r, record);
        r.previous = before;
        r.run = RunMark::Done;
    }
    RowChanged(record.row);
}

// Rows still due, in ascending order.
std::vector<int> ItemModel::RowsLeft() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].run == RunMark::Due) rows.push_back(static_cast<int>(i));
    return rows;
}

// Ticked rows, in ascending order.
std::vector<int> ItemModel::TickedRows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < m_checked.size(); ++i)
        if (m_checked[i]) rows.push_back(static_cast<int>(i));
    return rows;
}

void ItemModel::SetTicked(const std::vector<int>& rows, bool ticked) {
    // Rows out of range are skipped; the repaint covers the name column of every row, for the tick
    // role only.
    for (const int row : rows)
        if (row >= 0 && row < rowCount()) m_checked[static_cast<std::size_t>(row)] = ticked;
    if (!m_rows.empty())
        emit dataChanged(index(0, kColName), index(rowCount() - 1, kColName), {Qt::CheckStateRole});
}

// Recomputes each row's demotion from its stored ranks under the new threshold, with no new check,
// and keeps the counts in step.
void ItemModel::Rejudge(int threshold) {
    for (ItemRow& r : m_rows) {
        Count(r, -1);
        r.demoted = RankTrend::IsDemotion(r.previousRank, r.rank, threshold);
        Count(r, 1);
    }
    AllChanged();
}

std::string ItemModel::NewestCheck() const {
    std::string newest;
    // The largest checkedAt string; empty when no row has been checked. This takes the timestamps
    // to order correctly as text.
    for (const ItemRow& r : m_rows) newest = std::max(newest, r.checkedAt);
    return newest;
}

RunTally ItemModel::Tally() const {
    RunTally tally;
    for (const ItemRow& r : m_rows) {
        // Done rows count with their verdict before, their verdict now and their demotion; due
        // rows count as still pending; rows outside the run are not counted.
        if (r.run == RunMark::Done) {
            tally.Add(r.previous, r.verdict, r.demoted);
        } else if (r.run == RunMark::Due) {
            tally.Add(Verdict::None, Verdict::None);
        }
    }
    return tally;
}

}  // namespace sorvane
