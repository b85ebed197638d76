// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RankChart.h"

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
    auto* rank = new QValueAxis;
    rank->setTitleText(QString::fromUtf8("排名"));
    rank->setLabelFormat(QStringLiteral("%d"));
    rank->setReverse(true);  // 1, the best place, at the top
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(rank, Qt::AlignLeft);

    for (const HistoryEntry& e : entries) m_worst = std::max(m_worst, e.rank);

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
        mark->append(static_cast<qreal>(when), m_worst);
        ++m_missPoints;
    }

    // Some room on each side, so that the first and the last check are not on the frame.
    const qint64 pad = std::max<qint64>((last - first) / 16, 60 * 60 * 1000);
    time->setRange(QDateTime::fromMSecsSinceEpoch(first - pad),
                   QDateTime::fromMSecsSinceEpoch(last + pad));
    time->setTickCount(6);
    // Ticks from 1 at a round step: 1, 11, 21 ... or 1, 3, 5 ..., never the page cap's 4000.
    const int top = std::max(m_worst, 2);
    int step = 1;
    for (const int s : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000}) {
        step = s;
        if ((top - 1) / s <= 6) break;
    }
    rank->setRange(1, top);
    rank->setTickType(QValueAxis::TicksDynamic);
    rank->setTickAnchor(1);
    rank->setTickInterval(step);
    setChart(chart);
    setMinimumHeight(220);
}

}  // namespace sorvane
