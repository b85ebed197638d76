// SPDX-License-Identifier: GPL-3.0-or-later
// How far an item moved in the search since it was last found there, and whether that is
// a demotion: the quiet loss of place that sellers fear most after a shielding.
#pragma once

#include <string>
#include <unordered_map>

#include "record/RowRecord.h"

namespace sorvane {

class RankTrend {
public:
    RankTrend() = default;
    // `previous`: item ID -> the newest rank recorded for it; `threshold` >= 1.
    RankTrend(std::unordered_map<std::string, int> previous, int threshold);

    // Sets the row's previous rank and whether it was demoted, when it was found.
    void Apply(RowRecord& record) const;

    // A fall of at least `threshold` places, or off the first result page.
    static bool IsDemotion(int previous, int now, int threshold);
    // The result page a rank stands on.
    static int PageOf(int rank);

private:
    std::unordered_map<std::string, int> m_previous;
    int m_threshold = 0;  // unused without previous ranks
};

}  // namespace sorvane
