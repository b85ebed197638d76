// SPDX-License-Identifier: GPL-3.0-or-later
// Turns a reply body into the text callers expect: every CR byte dropped wherever it stands,
// and CR LF after every line, the last one included even when the reply ends without a LF.
// Fed chunk by chunk as the bytes arrive.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

class LineReader {
public:
    // Appends the lines completed by `chunk` to `text`; a partial last line waits for more.
    void Feed(std::string_view chunk, std::string& text);
    // The reply has ended: a pending last line (any byte read since the last LF, even a lone
    // CR) is appended with its line end.
    void Finish(std::string& text);
    void Reset();

private:
    std::string m_line;
    bool m_pending = false;  // bytes since the last LF, even if all were CRs
};

}  // namespace sorvane
