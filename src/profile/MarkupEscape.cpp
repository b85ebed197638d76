// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/MarkupEscape.h"

#include <algorithm>
#include <cstring>

#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "profile/EntityTable.h"
#include "profile/MarkupScanner.h"

namespace sorvane {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// End (after ';') of the reference starting at the '&' at `pos`, or npos.
std::size_t ReferenceEnd(std::string_view text, std::size_t pos) {
    std::size_t p = pos + 1;
    if (p >= text.size()) return gbk::npos;
    const auto first = static_cast<unsigned char>(text[p]);
    if (!(IsAsciiLetter(first) || first == '#' || first == ':' || first == '_' || first >= 0x80))
        return gbk::npos;
    p = gbk::NextChar(text, p);
    while (p < text.size()) {
        const auto c = static_cast<unsigned char>(text[p]);
        if (c == ';') return p + 1;
        if (!(IsAsciiLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == ':' || c == '_' ||
              c >= 0x80))
            return gbk::npos;
        p = gbk::NextChar(text, p);
    }
    return gbk::npos;
}

// GBK bytes of a code point, or false when it has none (any substitution counts).
bool CodePointToGbk(uint32_t cp, std::string& out) {
    out.clear();
    if (cp == 0) return false;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
        return true;
    }
    std::u16string units;
    if (cp < 0x10000) {
        if (cp >= 0xD800 && cp <= 0xDFFF) return false;
        units.push_back(static_cast<char16_t>(cp));
    } else if (cp <= 0x10FFFF) {
        cp -= 0x10000;
        units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        return false;
    }
    bool lossy = false;
    out = Utf16ToGbk(units, &lossy);
    return !lossy && !out.empty() && out.size() <= 5;
}

// First '&' at or after the character start `from` that starts a character, or npos; no '&'
// lies in [from, searchFrom) nor at or after `searchEnd`. The bytes are searched a block at a
// time; a hit preceded by an odd run of lead bytes (back to `from` at most) is a trail byte,
// and the byte after it starts a character.
std::size_t FindAmpersand(std::string_view text, std::size_t from, std::size_t searchFrom,
                          std::size_t searchEnd) {
    while (searchFrom < searchEnd) {
        const std::size_t f = MarkupScanner::FindByte(text.data(), searchFrom, searchEnd, '&');
        if (f == searchEnd) return gbk::npos;
        std::size_t run = 0;
        while (f - run > from && gbk::IsLeadByte(static_cast<unsigned char>(text[f - run - 1])))
            ++run;
        if ((run & 1) == 0) return f;
        from = searchFrom = f + 1;
    }
    return gbk::npos;
}

// The code point a numeric reference names, or 0 (names none) unless every character is a
// digit of its base: "&#xapos;" is text, not "&#xa;".
uint32_t ParseNumber(std::string_view digits, bool hex) {
    if (digits.empty()) return 0;
    uint32_t value = 0;
    for (unsigned char c : digits) {
        uint32_t d;
        if (IsDigit(c)) {
            d = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else {
            return 0;
        }
        // At most eight digits reach here, so hexadecimal cannot overflow; cap the rest.
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + d;
    }
    return value;
}

}  // namespace

std::string MarkupEscape::EscapeText(std::string_view text, int flags) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscaped(out, text, flags);
    return out;
}

void MarkupEscape::AppendEscaped(std::string& out, std::string_view text, int flags) {
    for (std::size_t p = 0; p < text.size();) {
        const std::size_t n = gbk::CharLength(text, p);
        const char c = text[p];
        if (n == 1) {
            switch (c) {
                case '<':
                    out += "&lt;";
                    ++p;
                    continue;
                case '>':
                    out += "&gt;";
                    ++p;
                    continue;
                case '&': {
                    if (flags & kEscapeKeepRefs) {
                        const std::size_t end = ReferenceEnd(text, p);
                        if (end != gbk::npos) {
                            out.append(text, p, end - p);
                            p = end;
                            continue;
                        }
                    }
                    out += "&amp;";
                    ++p;
                    continue;
                }
                case '"':
                    if (flags & kEscapeQuotes) {
                        out += "&quot;";
                        ++p;
                        continue;
                    }
                    break;
                case '\'':
                    if (flags & kEscapeQuotes) {
                        out += "&apos;";
                        ++p;
                        continue;
                    }
                    break;
                default:
                    break;
            }
        }
        out.append(text, p, n);
        p += n;
    }
}

namespace {

// Reads the reference whose '&' is at `p`. Returns how many bytes it takes and sets `single`
// to the one byte that stands for them, or (`single` then NUL) `replacement` to the bytes;
// returns 0 when it decodes to nothing (the '&' then stays as text).
std::size_t DecodeReference(std::string_view text, std::size_t p, char& single,
                            std::string& replacement) {
    single = '\0';
    // The references markup itself writes, in the case it writes them, need no parsing.
    const std::string_view rest = text.substr(p + 1, 5);
    const char quick = rest.starts_with("amp;")    ? '&'
                       : rest.starts_with("lt;")   ? '<'
                       : rest.starts_with("gt;")   ? '>'
                       : rest.starts_with("quot;") ? '"'
                       : rest.starts_with("apos;") ? '\''
                                                   : '\0';
    if (quick) {
        single = quick;
        return quick == '<' || quick == '>' ? 4 : quick == '&' ? 5 : 6;
    }
    // Up to nine ASCII characters, folded to lower case, until ';'.
    char name[10];
    std::size_t length = 0;
    bool closed = false;
    for (std::size_t i = 1; i <= 9 && p + i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[p + i]);
        if (c >= 0x80) break;
        if (c == ';') {
            closed = true;
            break;
        }
        name[length++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    if (!closed) return 0;
    const std::string_view ref(name, length);
    uint32_t cp;
    if (length >= 2 && ref[0] == '#') {
        cp = ref[1] == 'x' ? ParseNumber(ref.substr(2), true) : ParseNumber(ref.substr(1), false);
    } else {
        cp = static_cast<uint32_t>(EntityTable::Lookup(ref));
    }
    return CodePointToGbk(cp, replacement) ? length + 2 : 0;
}

}  // namespace

std::string MarkupEscape::UnescapeText(std::string_view text, std::size_t searchFrom,
                                       std::size_t searchEnd) {
    searchEnd = std::min(searchEnd, text.size());
    const std::size_t first = FindAmpersand(text, 0, searchFrom, searchEnd);
    if (first == gbk::npos) return std::string(text);
    // Decoding never lengthens the text but for a rare conversion longer than its reference.
    std::string out;
    out.reserve(text.size());
    std::string replacement;
    char single;
    std::size_t copied = 0;  // text[0, copied) is decoded
    for (std::size_t p = first; p != gbk::npos;
         p = FindAmpersand(text, copied, copied, searchEnd)) {
        out.append(text.data() + copied, p - copied);
        const std::size_t taken = DecodeReference(text, p, single, replacement);
        if (taken) {
            if (single) {
                out.push_back(single);
            } else {
                out += replacement;
            }
            copied = p + taken;
        } else {
            out.push_back('&');
            copied = p + 1;
        }
    }
    out.append(text.data() + copied, text.size() - copied);
    return out;
}

}  // namespace sorvane
