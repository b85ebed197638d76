// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/RankTrend.h"

#include <utility>

#include "check/SearchScanner.h"

namespace sorvane {

RankTrend::RankTrend(std::unordered_map<std::string, int> previous, int threshold)
    : m_previous(std::move(previous)), m_threshold(threshold) {}

int RankTrend::PageOf(int rank) {
    return rank <= 0 ? 0 : (rank - 1) / SearchScanner::kResultsPerPage + 1;
}

bool RankTrend::IsDemotion(int previous, int now, int threshold) {
    if (previous <= 0 || now <= 0) return false;
    // Both ranks must be found (above 0) to compare. With threshold 10, a move from 38 to 45 falls
    // only 7 places but leaves page 1 for page 2, so it counts; 50 to 55 does not.
    return now - previous >= threshold || (PageOf(previous) == 1 && PageOf(now) > 1);
}

void RankTrend::Apply(RowRecord& record) const {
    // Both fields are cleared first, so a row not found now, or with no usable earlier rank, keeps
    // nothing from an earlier Apply.
    record.previousRank = 0;
    record.demoted = false;
    if (record.rank <= 0) return;
    const auto it = m_previous.find(record.item.id);
    if (it == m_previous.end() || it->second <= 0) return;
    record.previousRank = it->second;
    record.demoted = IsDemotion(record.previousRank, record.rank, m_threshold);
}

}  // namespace sorvane
