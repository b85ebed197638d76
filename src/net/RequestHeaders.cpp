// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/RequestHeaders.h"

#include <algorithm>

namespace sorvane {

namespace {

// Folds only ASCII A to Z, so bytes of 0x80 and above, such as GBK bytes, compare exactly as they
// are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    // The size check comes first so that std::equal never reads past the end of `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// With no colon, find gives npos and the whole line is taken as the name.
std::string_view NameOf(std::string_view line) { return line.substr(0, line.find(':')); }

bool IsHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    // A colon at position 0 means an empty name.
    if (colon == 0 || colon == std::string_view::npos) return false;
    // The view is built with length 3 so that the NUL is one of the bytes searched for. The name
    // part must also hold no space or tab, so "Bad Name: x" is refused.
    return line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos &&
           line.substr(0, colon).find_first_of(" \t") == std::string_view::npos;
}

}  // namespace

bool RequestHeaders::AddIfNew(std::string_view block) {
    while (true) {
        // The last line has no "\r\n", so end is npos and the rest of the block is taken. A
        // trailing "\r\n" leaves an empty last line, which fails, but the lines before it stay
        // added.
        const std::size_t end = block.find("\r\n");
        const std::string_view line = block.substr(0, end);
        if (!IsHeaderLine(line)) return false;
        // A name that appears twice in one block keeps only its first line, because that line was
        // just added.
        if (!Has(NameOf(line))) m_lines.emplace_back(line);
        if (end == std::string_view::npos) return true;
        block.remove_prefix(end + 2);
    }
}

bool RequestHeaders::Has(std::string_view name) const {
    return std::any_of(m_lines.begin(), m_lines.end(),
                       [name](const std::string& line) { return SameName(NameOf(line), name); });
}

}  // namespace sorvane
