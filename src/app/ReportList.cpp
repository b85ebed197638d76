#include "app/ReportList.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "app/GbkText.h"

namespace sorvane {

namespace {

// A cell that holds its GBK bytes itself: the check reads every name for every row, and a
// trip through QVariant per read would cost more than the search it waits for. The bytes
// are still served under kGbkRole like any item data.
class GbkCell : public QTableWidgetItem {
public:
    static constexpr int kType = QTableWidgetItem::UserType + 1;

    GbkCell() : QTableWidgetItem(kType) {}

    const std::string& Bytes() const { return m_gbk; }
    void SetBytes(const std::string& gbk) {
        m_gbk = gbk;
        setText(GbkToQString(gbk));
    }

    QVariant data(int role) const override {
        if (role == kGbkRole) return GbkBytes(m_gbk);
        return QTableWidgetItem::data(role);
    }
    void setData(int role, const QVariant& value) override {
        if (role == kGbkRole) {
            SetBytes(GbkString(value.toByteArray()));
            return;
        }
        QTableWidgetItem::setData(role, value);
    }
    QTableWidgetItem* clone() const override { return new GbkCell(*this); }

private:
    std::string m_gbk;
};

const GbkCell* CellAt(const QTableWidget& table, int row, int column) {
    const QTableWidgetItem* cell = table.item(row, column);
    if (cell == nullptr || cell->type() != GbkCell::kType) return nullptr;
    return static_cast<const GbkCell*>(cell);
}

const std::string& NoText() {
    static const std::string empty;
    return empty;
}

}  // namespace

ReportList::ReportList(QWidget* parent) : QTableWidget(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);  // Tab moves between the dialog's controls
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setSectionsClickable(false);

    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                m_names.insert(m_names.begin() + first, static_cast<std::size_t>(last - first + 1),
                               std::string());
                CountName(std::string(), last - first + 1);
                RefreshNames(first, last);
            });
    connect(model(), &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    CountName(m_names[static_cast<std::size_t>(row)], -1);
                m_names.erase(m_names.begin() + first, m_names.begin() + last + 1);
            });
    connect(model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.column() == 0) RefreshNames(topLeft.row(), bottomRight.row());
            });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] {
        m_names.assign(static_cast<std::size_t>(rowCount()), std::string());
        m_nameCounts.clear();
        CountName(std::string(), rowCount());
        RefreshNames(0, rowCount() - 1);
    });

    m_scrollTimer = new QTimer(this);
    m_scrollTimer->setSingleShot(true);
    m_scrollTimer->setInterval(16);
    connect(m_scrollTimer, &QTimer::timeout, this, [this] {
        if (m_rowToShow >= 0 && m_rowToShow < rowCount()) scrollTo(model()->index(m_rowToShow, 0));
    });
}

ReportList::~ReportList() {
    // The model goes with the base class and signals its reset on the way; this part of
    // the list is gone by then.
    disconnect(model(), nullptr, this, nullptr);
}

void ReportList::AddColumn(const QString& header, int widthPx) {
    const int column = columnCount();
    setColumnCount(column + 1);
    auto* head = new QTableWidgetItem(header);
    head->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalHeaderItem(column, head);
    if (widthPx <= 0) {
        setColumnHidden(column, true);
    } else {
        setColumnWidth(column, widthPx);
    }
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
}

int ReportList::FirstSelectedRow() const {
    const QItemSelectionModel* selection = selectionModel();
    if (selection == nullptr || !selection->hasSelection()) return -1;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        if (selection->isRowSelected(row, QModelIndex())) return row;
    }
    return -1;
}

const std::string& ReportList::CellBytes(int row, int column) const {
    const GbkCell* cell = CellAt(*this, row, column);
    return cell != nullptr ? cell->Bytes() : NoText();
}

std::string ReportList::CellText(int row, int column) const { return CellBytes(row, column); }

void ReportList::SetCellText(int row, int column, const std::string& gbk) {
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
    QTableWidgetItem* existing = item(row, column);
    if (existing != nullptr && existing->type() == GbkCell::kType) {
        static_cast<GbkCell*>(existing)->SetBytes(gbk);
        return;
    }
    auto* cell = new GbkCell;
    const bool checkable = m_checkBoxes && column == 0;
    cell->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled |
                   (checkable ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
    if (checkable) cell->setCheckState(Qt::Unchecked);
    cell->SetBytes(gbk);
    setItem(row, column, cell);
}

void ReportList::EnsureRowVisible(int row) {
    m_rowToShow = row;
    if (!m_scrollTimer->isActive()) m_scrollTimer->start();
}

void ReportList::RefreshNames(int first, int last) {
    for (int row = first; row <= last && row < static_cast<int>(m_names.size()); ++row) {
        std::string& kept = m_names[static_cast<std::size_t>(row)];
        const std::string& now = CellBytes(row, 0);
        if (kept == now) continue;
        CountName(kept, -1);
        CountName(now, 1);
        kept = now;
    }
}

void ReportList::CountName(const std::string& name, int delta) {
    auto it = m_nameCounts.try_emplace(name, 0).first;
    it->second += delta;
    if (it->second <= 0) m_nameCounts.erase(it);
}

bool ReportList::HasDuplicateName(const std::string& gbk) const {
    const auto it = m_nameCounts.find(gbk);
    return it != m_nameCounts.end() && it->second >= 2;
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
    QTableWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit Clicked();
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) emit DoubleClicked();
}

}  // namespace sorvane
