// SPDX-License-Identifier: GPL-3.0-or-later
// The header lines of one request, added under the add-if-new rule: a header whose name the
// request already carries is left out, so each header goes on the wire once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

class RequestHeaders {
public:
    // Adds each "Name: value" line of `block` (lines separated by "\r\n") whose name is not
    // there yet; names compare without regard to case. False when a line is no header line
    // (no name, no colon, or a stray CR, LF or NUL that would split or cut it on the wire);
    // the valid lines before it stay added.
    bool AddIfNew(std::string_view block);

    bool Has(std::string_view name) const;
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

}  // namespace sorvane
