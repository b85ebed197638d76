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
    while (!chunk.empty()) {
        const void* lf = std::memchr(chunk.data(), '\n', chunk.size());
        if (lf == nullptr) {
            AppendWithoutCr(chunk, m_line);
            m_pending = true;
            return;
        }
        const auto len = static_cast<std::size_t>(static_cast<const char*>(lf) - chunk.data());
        // The common case, a line that arrived whole, goes straight to the text.
        if (m_line.empty()) {
            AppendWithoutCr(chunk.substr(0, len), text);
        } else {
            AppendWithoutCr(chunk.substr(0, len), m_line);
            text += m_line;
            m_line.clear();
        }
        text += "\r\n";
        m_pending = false;
        chunk.remove_prefix(len + 1);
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
