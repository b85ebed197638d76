// SPDX-License-Identifier: GPL-3.0-or-later
// What a check says of one item, and the names it goes by in files and on screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

enum class Verdict {
    None,       // not checked (yet), or its search was cut short by a stop
    Normal,     // the search lists it
    Duplicate,  // the search lists it, and another row carries the same name
    Shielded,   // the search answered, twice, without it
    Failed,     // the search did not answer: no evidence either way
    // The search missed it, and its own page says why:
    TitleChanged,  // on sale under another title than the one stored
    Delisted,      // taken off the shelf
    Removed,       // deleted
    // The search ran out of pages (its page cap) before it: not a shielding.
    BeyondDepth,
};

// Verdict values, None included: the size of a count per verdict.
inline constexpr std::size_t kVerdictCount = 9;

// The stable key kept in history and exports: "normal", "duplicate", "shielded", "failed",
// "title_changed", "delisted", "removed", "beyond_depth"; empty for None.
std::string_view VerdictKey(Verdict verdict);
// The key read back; false (and None) for an unknown key.
bool VerdictFromKey(std::string_view key, Verdict& verdict);

// The status column's text (GBK); empty for None.
const std::string& VerdictText(Verdict verdict);

// A drop: listed before, possibly shielded now.
inline bool IsListed(Verdict v) { return v == Verdict::Normal || v == Verdict::Duplicate; }
inline bool DroppedOut(Verdict before, Verdict now) {
    return IsListed(before) && now == Verdict::Shielded;
}
inline bool CameBack(Verdict before, Verdict now) {
    return before == Verdict::Shielded && IsListed(now);
}

}  // namespace sorvane
