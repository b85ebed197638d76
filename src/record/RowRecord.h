// SPDX-License-Identifier: GPL-3.0-or-later
// The record of one row of a check run: what the window shows, the console prints and the
// history keeps.
#pragma once

#include <string>

#include "profile/ProfileRecords.h"
#include "record/Verdict.h"

namespace sorvane {

struct RowRecord {
    int row = -1;  // the row of the run's list
    ItemRecord item;
    Verdict verdict = Verdict::None;
    int page = 0;           // result page on which the item was found, from 1; 0 when not found
    int position = 0;       // its place among that page's results, from 1; 0 when not known
    std::string checkedAt;  // ISO 8601 UTC, e.g. 2026-12-13T05:10:00Z
    std::string evidence;   // the file that keeps the result page of a miss; empty otherwise
    // GBK: why the search did not answer or the verdict was given (a miss whose cause the
    // item's page did not tell); may be empty. The history keeps it in UTF-8.
    std::string reason;
    int rank = 0;  // its place among every result the search listed, from 1; 0 when not known
    int searchedPages = 0;  // result pages the search read for it; 0 when not recorded
    // The newest rank recorded for it before this check, 0 when none or when it is not found
    // now; and whether it fell far enough to count as a demotion.
    int previousRank = 0;
    bool demoted = false;

    // Places it rose since its previous rank (negative: fell); meaningful only with both ranks.
    bool HasRankChange() const { return rank > 0 && previousRank > 0; }
    int RankChange() const { return previousRank - rank; }
};

// The time now as ISO 8601 UTC, seconds precision.
std::string UtcNowIso8601();
// The time now in UTC for a file name: 20261213T051000Z (no colons, sorts in time order).
std::string UtcNowStamp();
// A time kept as ISO 8601 UTC shown in the local time zone, to the minute: 2026-12-13 13:10.
// Anything that is no such time comes back as it is.
std::string LocalTimeText(const std::string& isoUtc);

}  // namespace sorvane
