// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/ResultFilter.h"

#include <numeric>

namespace sorvane {
namespace {

// The verdict an entry stands for; None for the entries that are no single verdict.
Verdict VerdictOf(ResultFilter filter) {
    // Each entry that stands for one verdict maps to it; All, DroppedOut and Demoted select rows
    // by other means and fall through to None.
    switch (filter) {
        case ResultFilter::Shielded:
            return Verdict::Shielded;
        case ResultFilter::Duplicate:
            return Verdict::Duplicate;
        case ResultFilter::Failed:
            return Verdict::Failed;
        case ResultFilter::TitleChanged:
            return Verdict::TitleChanged;
        case ResultFilter::Delisted:
            return Verdict::Delisted;
        case ResultFilter::Removed:
            return Verdict::Removed;
        case ResultFilter::BeyondDepth:
            return Verdict::BeyondDepth;
        case ResultFilter::Normal:
            return Verdict::Normal;
        case ResultFilter::All:
        case ResultFilter::DroppedOut:
        case ResultFilter::Demoted:
            break;
    }
    return Verdict::None;
}

}  // namespace

bool FilterAccepts(ResultFilter filter, Verdict verdict, bool demoted) {
    switch (filter) {
        case ResultFilter::All:
            return true;
        // DroppedOut takes exactly the rows RaisesAlarm flags, shielded or demoted, so a demoted
        // row shows here whatever its verdict.
        case ResultFilter::DroppedOut:
            return RaisesAlarm(verdict, demoted);
        case ResultFilter::Demoted:
            return demoted;
        default:
            // Every remaining entry takes only its own verdict and ignores the demoted flag, so a
            // demoted Normal row shows under both Normal and Demoted.
            return verdict == VerdictOf(filter);
    }
}

// Counts must agree with FilterAccepts over the same rows. Example: 3 shielded and 2 demoted rows
// give DroppedOut 5 and Demoted 2.
int FilterCount(ResultFilter filter, const std::array<int, kVerdictCount>& perVerdict,
                int demoted) {
    switch (filter) {
        case ResultFilter::All:
            // Every slot of perVerdict is summed, whatever verdict it stands for.
            return std::accumulate(perVerdict.begin(), perVerdict.end(), 0);
        // A demoted item was found, so it is never shielded too.
        case ResultFilter::DroppedOut:
            return perVerdict[static_cast<std::size_t>(Verdict::Shielded)] + demoted;
        case ResultFilter::Demoted:
            return demoted;
        default:
            // The entry's own verdict indexes the per-verdict table directly.
            return perVerdict[static_cast<std::size_t>(VerdictOf(filter))];
    }
}

}  // namespace sorvane
