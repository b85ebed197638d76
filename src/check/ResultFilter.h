// SPDX-License-Identifier: GPL-3.0-or-later
// Which rows of a results list a filter entry shows, and how many: one entry for what
// dropped out of the search (shielded or demoted, the rows that need the seller now), one
// per verdict, and one for demotions.
#pragma once

#include <array>
#include <cstddef>

#include "record/Verdict.h"

namespace sorvane {

enum class ResultFilter {
    All,
    DroppedOut,  // shielded, or demoted: the alarms
    Shielded,
    Demoted,
    Duplicate,
    Failed,
    TitleChanged,
    Delisted,
    Removed,
    BeyondDepth,
    Normal,
};

// Every entry, in the order a seller looks for them.
inline constexpr ResultFilter kResultFilters[] = {
    ResultFilter::All,          ResultFilter::DroppedOut, ResultFilter::Shielded,
    ResultFilter::Demoted,      ResultFilter::Duplicate,  ResultFilter::Failed,
    ResultFilter::TitleChanged, ResultFilter::Delisted,   ResultFilter::Removed,
    ResultFilter::BeyondDepth,  ResultFilter::Normal,
};
inline constexpr std::size_t kResultFilterCount = std::size(kResultFilters);

// A row that dropped out of the search and raises the alarm.
inline bool RaisesAlarm(Verdict verdict, bool demoted) {
    return verdict == Verdict::Shielded || demoted;
}

// Whether a row with this verdict (demoted or not) shows under `filter`.
bool FilterAccepts(ResultFilter filter, Verdict verdict, bool demoted);

// Rows under `filter`, from the rows per verdict (index by Verdict) and the demoted rows.
int FilterCount(ResultFilter filter, const std::array<int, kVerdictCount>& perVerdict, int demoted);

}  // namespace sorvane
