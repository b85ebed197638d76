// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Gbk.h"

namespace sorvane::gbk {

// Two bytes when a lead byte has a non-NUL byte after it, else one. A lead byte at the end or
// before NUL stands alone, and a position past the end gives 1 so callers' loops still move on.
std::size_t CharLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 1;
    if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
        text[pos + 1] != '\0')
        return 2;
    return 1;
}

std::size_t Find(std::string_view text, std::string_view needle, std::size_t from) {
    if (from > text.size()) return npos;
    if (needle.empty()) return from;
    // Only positions reached by NextChar from `from` are tried, so a match never starts on the
    // second byte of a pair.
    for (std::size_t pos = from; pos + needle.size() <= text.size(); pos = NextChar(text, pos)) {
        if (text[pos] == needle[0] && text.compare(pos, needle.size(), needle) == 0) return pos;
    }
    return npos;
}

std::size_t FindChar(std::string_view text, char c, std::size_t from) {
    for (std::size_t pos = from; pos < text.size(); pos = NextChar(text, pos)) {
        if (text[pos] == c) return pos;
    }
    return npos;
}

std::size_t FindLastChar(std::string_view text, char c) {
    std::size_t found = npos;
    // Scans forward to the end because a byte alone cannot tell whether it is a lead or a trail
    // byte.
    for (std::size_t pos = 0; pos < text.size(); pos = NextChar(text, pos)) {
        if (text[pos] == c) found = pos;
    }
    return found;
}

std::string ReverseChars(std::string_view text) {
    std::string out(text.size(), '\0');
    std::size_t end = text.size();
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = CharLength(text, pos);
        // Each character is copied whole to its mirrored place, so its bytes keep their order: A
        // followed by pair XY gives XY A.
        end -= len;
        out.replace(end, len, text.substr(pos, len));
        pos += len;
    }
    return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (std::size_t hit = Find(text, from, 0); hit != npos; hit = Find(text, from, pos)) {
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Searching resumes after the match, so matches never overlap: replacing "aa" in "aaa"
        // makes one hit.
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

std::string RemoveChar(std::string_view text, char c) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t len = CharLength(text, pos);
        // Only one-byte characters are dropped, so a trail byte equal to `c` stays inside its
        // pair.
        if (!(len == 1 && text[pos] == c)) out.append(text.substr(pos, len));
        pos += len;
    }
    return out;
}

}  // namespace sorvane::gbk
