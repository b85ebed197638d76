// SPDX-License-Identifier: GPL-3.0-or-later
// Lengths of ASCII runs, eight bytes at a time: profiles and pages are mostly ASCII, and the
// converters and the UTF-8 check only have work to do between such runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sorvane {

namespace ascii_detail {
inline constexpr uint64_t kHighBits = 0x8080808080808080ULL;
inline constexpr uint64_t kLowBits = 0x0101010101010101ULL;

inline uint64_t Load(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}
}  // namespace ascii_detail

// Number of leading bytes of `s` below 0x80.
inline std::size_t AsciiPrefix(const char* s, std::size_t n) {
    std::size_t i = 0;
    while (i + 8 <= n && (ascii_detail::Load(s + i) & ascii_detail::kHighBits) == 0) i += 8;
    while (i < n && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

// Number of leading bytes of `s` below 0x80 and not NUL.
inline std::size_t AsciiPrefixNoNul(const char* s, std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint64_t word = ascii_detail::Load(s + i);
        // A byte of 0x80 or more, or a zero byte (whose borrow sets its top bit), stops it.
        if (((word | (word - ascii_detail::kLowBits)) & ascii_detail::kHighBits) != 0) break;
    }
    while (i < n && s[i] != '\0' && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    return i;
}

}  // namespace sorvane
