// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/LineReader.h"

#include <cstring>

namespace sorvane {

namespace {

// Appends `bytes` to `out` without their CR bytes.
void AppendWithoutCr(std::string_view bytes, std::string& out) {
    while (!bytes.empty()) {
        const void* cr = std::memchr(bytes.data(), '\r', bytes.size());
        const std::size_t keep =
            cr == nullptr ? bytes.size()
                          : static_cast<std::size_t>(static_cast<const char*>(cr) - bytes.data());
        out.append(bytes.data(), keep);
        bytes.remove_prefix(cr == nullptr ? keep : keep + 1);
    }
}

}  // namespace

void LineReader::Feed(std::string_view chunk, std::string& text) {
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        if (lf == nullptr) {
            AppendWithoutCr(std::string_view(p, end - p), m_line);
            m_pending = true;
            return;
        }
        if (m_pending) {
            // The end of a line that began in an earlier piece.
            AppendWithoutCr(std::string_view(p, lf - p), m_line);
            text += m_line;
            text += "\r\n";
            m_line.clear();
            m_pending = false;
            p = lf + 1;
            continue;
        }
        // Lines that already end in CR LF and hold no other CR are what the text wants:
        // a run of them goes over in one copy. Pages are nearly all such lines.
        const char* const run = p;
        while (lf != nullptr && lf > p && std::memchr(p, '\r', lf - p) == lf - 1) {
            p = lf + 1;
            lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        }
        text.append(run, p - run);
        if (lf == nullptr) continue;
        // A bare LF, or a CR elsewhere in the line.
        AppendWithoutCr(std::string_view(p, lf - p), text);
        text += "\r\n";
        p = lf + 1;
    }
}

void LineReader::Finish(std::string& text) {
    if (m_pending) {
        text += m_line;
        text += "\r\n";
    }
    Reset();
}

void LineReader::Reset() {
    m_line.clear();
    m_pending = false;
}

}  // namespace sorvane
