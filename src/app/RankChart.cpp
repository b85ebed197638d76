// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RankChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>
#include <map>

#include "app/GbkText.h"

namespace sorvane {

namespace {

QDateTime LocalTime(const std::string& isoUtc) {
    QDateTime t = QDateTime::fromString(QString::fromStdString(isoUtc), Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t.toLocalTime();
}

QColor MissColour(Verdict v) {
    switch (v) {
        case Verdict::Shielded:
            return QColor(0xC6, 0x28, 0x28);
        case Verdict::Failed:
            return QColor(0x80, 0x80, 0x80);
        case Verdict::BeyondDepth:
            return QColor(0xD8, 0x6A, 0x00);
        default:
            return QColor(0x6A, 0x4C, 0x93);
    }
}

}  // namespace

RankChart::RankChart(const std::vector<HistoryEntry>& entries, QWidget* parent)
    : QChartView(parent) {
    setObjectName(QStringLiteral("RankChart"));
    setRenderHint(QPainter::Antialiasing);
    auto* chart = new QChart;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* time = new QDateTimeAxis;
    time->setFormat(QStringLiteral("MM-dd"));
    time->setTitleText(QString::fromUtf8("检测时间"));
    // Labels at round ranks a seller reads at a glance: 1, 10, 20 ... and the worst one.
    auto* rank = new QCategoryAxis;
    rank->setTitleText(QString::fromUtf8("排名"));
    rank->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    rank->setReverse(true);  // 1, the best place, at the top
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(rank, Qt::AlignLeft);

    for (const HistoryEntry& e : entries) m_worst = std::max(m_worst, e.rank);
    // A little room beyond 1 and the worst rank: no point sits on the frame, and the misses
    // below the worst rank stand apart from it.
    const int top = std::max(m_worst, 2);
    const qreal margin = std::max(0.4, (top - 1) * 0.06);
    const qreal missLevel = top + margin;
    const qreal bottom = top + margin * 1.8;  // a miss's marker whole above the time axis

    // Oldest first. The line joins the checks that found the item; those that did not stand
    // on the time axis under it, so a fall, the misses and the way back read as one story.
    auto* line = new QLineSeries;
    line->setName(QString::fromUtf8("排名"));
    line->setPointsVisible(true);
    line->setMarkerSize(6);
    QPen pen(QColor(0x1F, 0x6F, 0xB5));
    pen.setWidth(2);
    line->setPen(pen);
    std::map<Verdict, QScatterSeries*> misses;
    qint64 first = 0, last = 0;
    const auto attach = [&](QAbstractSeries* series) {
        chart->addSeries(series);
        series->attachAxis(time);
        series->attachAxis(rank);
    };
    attach(line);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const qint64 when = LocalTime(it->checkedAt).toMSecsSinceEpoch();
        if (first == 0) first = when;
        last = when;
        if (it->rank > 0) {
            line->append(static_cast<qreal>(when), it->rank);
            ++m_rankPoints;
            continue;
        }
        if (it->verdict == Verdict::None) continue;
        QScatterSeries*& mark = misses[it->verdict];
        if (mark == nullptr) {
            mark = new QScatterSeries;
            mark->setName(GbkToQString(VerdictText(it->verdict)));
            mark->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
            mark->setMarkerSize(12);
            mark->setColor(MissColour(it->verdict));
            attach(mark);
        }
        // On the time axis: below every rank there is.
        mark->append(static_cast<qreal>(when), missLevel);
        ++m_missPoints;
    }

    // Some room on each side, so that the first and the last check are not on the frame.
    const qint64 pad = std::max<qint64>((last - first) / 16, 60 * 60 * 1000);
    time->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                   QDateTime::fromMSecsSinceEpoch(last + pad));
    time->setTickCount(6);
    // Checks within a few days apart are told apart by the hour.
    if (last - first < 3LL * 24 * 60 * 60 * 1000) time->setFormat(QStringLiteral("MM-dd HH:mm"));
    // Round steps from 1 to the worst rank, never up to the page cap's 4000.
    int step = 1;
    for (const int s : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000}) {
        step = s;
        if (top / s <= 6) break;
    }
    rank->append(QStringLiteral("1"), 1);
    int label = step;
    for (; label < top; label += step)
        if (label > 1) rank->append(QString::number(label), label);
    if (top - (label - step) >= (step + 1) / 2) rank->append(QString::number(top), top);
    rank->setStartValue(1 - margin);
    rank->setRange(1 - margin, bottom);
    setChart(chart);
    setMinimumHeight(220);
}

}  // namespace sorvane
