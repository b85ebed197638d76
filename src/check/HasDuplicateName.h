// The duplicate-name test of the check, written once for every item list that runs it.
#pragma once

#include <string>

namespace sorvane {

// True as soon as a second row carries exactly `name` (whole text, byte for byte) in its
// name cell; the row itself counts once. The row count is asked again after every row
// because the list may shrink while a check runs, and a stale count would read past it.
// `rowCount()` returns int; `nameAt(row)` returns the row's name text.
template <class RowCount, class NameAt>
bool ListHasDuplicateName(const std::string& name, RowCount&& rowCount, NameAt&& nameAt) {
    int hits = 0;
    for (int row = 0; row < rowCount(); ++row) {
        if (nameAt(row) == name && ++hits == 2) return true;
    }
    return false;
}

}  // namespace sorvane
