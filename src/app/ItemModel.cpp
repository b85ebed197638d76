// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ItemModel.h"

#include <QBrush>
#include <QColor>
#include <limits>

#include "app/GbkText.h"
#include "check/CheckTexts.h"
#include "record/ResultsCsv.h"

namespace sorvane {

namespace {

const char* const kHeaders[kItemColumnCount] = {
    "宝贝名", "宝贝状态", "宝贝ID", "宝贝连接", "浏览量连接", "搜索位置", "上次状态",
};

// Each verdict's text, converted once.
const QString& ShownVerdict(Verdict v) {
    static const std::array<QString, kVerdictCount> texts = [] {
        std::array<QString, kVerdictCount> t;
        for (std::size_t i = 0; i < kVerdictCount; ++i)
            t[i] = GbkToQString(VerdictText(static_cast<Verdict>(i)));
        return t;
    }();
    return texts[static_cast<std::size_t>(v)];
}

const QString& ShownUnderCheck() {
    static const QString text = GbkToQString(TextUnderCheck());
    return text;
}

// Verdicts in the order a seller wants to see them first when sorting.
int VerdictOrder(Verdict v) {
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
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ItemModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kItemColumnCount;
}

QString ItemModel::CellText(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const ItemRow& r = Row(row);
    switch (column) {
        case kColName:
            return r.name;
        case kColStatus:
            return r.underCheck ? ShownUnderCheck() : ShownVerdict(r.verdict);
        case kColId:
            return r.id;
        case kColLink:
            return r.link;
        case kColPosition:
            return r.page == 0 ? QString() : GbkToQString(PositionText(r.page, r.position));
        case kColPrevious:
            return ShownVerdict(r.previous);
        default:
            return {};
    }
}

QVariant ItemModel::data(const QModelIndex& index, int role) const {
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
            if (r.verdict == Verdict::Failed && !r.reason.empty())
                tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + GbkToQString(r.reason);
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::CheckStateRole:
            if (column != kColName) return {};
            return m_checked[static_cast<std::size_t>(row)] ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole: {
            if (r.Dropped()) return QBrush(VerdictColour(Verdict::Shielded));
            if (column == kColStatus && !r.underCheck) {
                const QColor colour = VerdictColour(r.verdict);
                if (colour.isValid()) return QBrush(colour);
            }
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
                    return r.page == 0 ? std::numeric_limits<int>::max()
                                       : r.page * 10000 + r.position;
                default:
                    return CellText(row, column);
            }
        default:
            return {};
    }
}

bool ItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != kColName || role != Qt::CheckStateRole) return false;
    m_checked[static_cast<std::size_t>(index.row())] =
        value.toInt() == Qt::Checked ? char{1} : char{0};
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ItemModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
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
    row.name = GbkToQString(item.name);
    row.id = GbkToQString(item.id);
    row.link = GbkToQString(item.link);
    row.item = std::move(item);
    return row;
}

void ItemModel::SetItems(std::vector<ItemRecord> items) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(items.size());
    for (ItemRecord& item : items) m_rows.push_back(MakeRow(std::move(item)));
    m_checked.assign(m_rows.size(), 0);
    m_counts = {};
    Count(Verdict::None, rowCount());
    endResetModel();
}

void ItemModel::AppendRows(std::vector<ItemRecord> items) {
    if (items.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
    for (ItemRecord& item : items) m_rows.push_back(MakeRow(std::move(item)));
    m_checked.resize(m_rows.size(), 0);
    Count(Verdict::None, static_cast<int>(items.size()));
    endInsertRows();
}

std::vector<ItemRecord> ItemModel::Items() const {
    std::vector<ItemRecord> items;
    items.reserve(m_rows.size());
    for (const ItemRow& r : m_rows) items.push_back(r.item);
    return items;
}

void ItemModel::RowChanged(int row) {
    emit dataChanged(index(row, 0), index(row, kItemColumnCount - 1));
}

void ItemModel::AllChanged() {
    if (!m_rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, kItemColumnCount - 1));
}

void ItemModel::BeginRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    m_rows[static_cast<std::size_t>(row)].underCheck = true;
    RowChanged(row);
}

void ItemModel::SetVerdict(const RowRecord& record) {
    if (record.row < 0 || record.row >= rowCount()) return;
    ItemRow& r = m_rows[static_cast<std::size_t>(record.row)];
    Count(r.verdict, -1);
    Count(record.verdict, 1);
    r.underCheck = false;
    r.verdict = record.verdict;
    r.page = record.page;
    r.position = record.position;
    r.checkedAt = record.checkedAt;
    r.evidence = record.evidence;
    r.reason = record.reason;
    RowChanged(record.row);
}

void ItemModel::ClearVerdicts(const std::vector<int>& rows) {
    auto clear = [this](ItemRow& r) {
        Count(r.verdict, -1);
        Count(Verdict::None, 1);
        r.underCheck = false;
        r.verdict = Verdict::None;
        r.page = r.position = 0;
        r.checkedAt.clear();
        r.evidence.clear();
        r.reason.clear();
    };
    if (rows.empty()) {
        for (ItemRow& r : m_rows) clear(r);
    } else {
        for (const int row : rows)
            if (row >= 0 && row < rowCount()) clear(m_rows[static_cast<std::size_t>(row)]);
    }
    AllChanged();
}

void ItemModel::SetPrevious(const std::unordered_map<std::string, Verdict>& latest,
                            const std::vector<int>& rows) {
    auto set = [&latest](ItemRow& r) {
        const auto it = latest.find(r.item.id);
        r.previous = it == latest.end() ? Verdict::None : it->second;
    };
    if (rows.empty()) {
        for (ItemRow& r : m_rows) set(r);
    } else {
        for (const int row : rows)
            if (row >= 0 && row < rowCount()) set(m_rows[static_cast<std::size_t>(row)]);
    }
    AllChanged();
}

RunTally ItemModel::Tally() const {
    RunTally tally;
    for (const ItemRow& r : m_rows) tally.Add(r.previous, r.verdict);
    return tally;
}

}  // namespace sorvane
