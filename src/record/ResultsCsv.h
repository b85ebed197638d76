// SPDX-License-Identifier: GPL-3.0-or-later
// The results table as a CSV file that spreadsheet programs open as they are: UTF-8 with a
// byte-order mark, CR LF line ends, fields quoted as RFC 4180 says.
#pragma once

#include <string>
#include <vector>

namespace sorvane {

// One row as the window shows it (GBK texts); the file puts the rank's change after the
// position.
struct ResultRow {
    std::string name, status, id, link, position, previous, checkedAt, rankChange;
};

// The file's bytes: the header row, then one line per row.
std::string ResultsCsv(const std::vector<ResultRow>& rows);
// Written atomically: the old file stays whole on any failure. `error` (UTF-8) names the path
// and the reason.
bool WriteResultsCsv(const std::string& path, const std::vector<ResultRow>& rows,
                     std::string& error);
// Where the search listed an item (GBK): "第2页第5位"; "第2页" when the position is 0; ""
// when the page is 0.
std::string PositionText(int page, int position);

}  // namespace sorvane
