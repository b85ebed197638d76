// SPDX-License-Identifier: GPL-3.0-or-later
// One item's rank over its checks as a line chart: the vertical axis runs from the worst rank
// seen down to 1 at the top, so that a fall from 3 to 40 shows as one, not as a flat line near
// the page cap; checks that did not find the item are marked on the time axis by their verdict.
#pragma once

#include <QChartView>
#include <vector>

#include "record/HistoryStore.h"

namespace sorvane {

class RankChart : public QChartView {
    Q_OBJECT

public:
    // `entries` newest first, as the history gives them.
    explicit RankChart(const std::vector<HistoryEntry>& entries, QWidget* parent = nullptr);

    // The rank axis' ends: the worst rank seen and 1 (at the top).
    int WorstRank() const { return m_worst; }
    // Points drawn: ranks on the line, and misses on the time axis.
    int RankPoints() const { return m_rankPoints; }
    int MissPoints() const { return m_missPoints; }

private:
    int m_worst = 1;
    int m_rankPoints = 0;
    int m_missPoints = 0;
};

}  // namespace sorvane
