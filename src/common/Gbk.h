// SPDX-License-Identifier: GPL-3.0-or-later
// GBK text helpers. Every text in memory is GBK bytes in a std::string; scanners
// step over double-byte characters as units so a trail byte is never taken for
// a delimiter and a match never starts inside a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::gbk {

inline constexpr std::size_t npos = std::string_view::npos;

// A lead byte is 0x81-0xFE.
constexpr bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Length in bytes of the character starting at `pos`: 2 for a lead byte followed by a
// non-NUL byte, 1 otherwise (a lead byte followed by NUL or the end is a one-byte character).
std::size_t CharLength(std::string_view text, std::size_t pos);

// Position of the character after the one at `pos` (never beyond text.size()).
inline std::size_t NextChar(std::string_view text, std::size_t pos) {
    return pos + CharLength(text, pos);
}

// First occurrence of `needle` at or after `from` that starts on a character boundary,
// stepping through `text` one character at a time. An empty needle is found at `from`.
// `from` must itself be a character boundary.
std::size_t Find(std::string_view text, std::string_view needle, std::size_t from = 0);

inline bool Contains(std::string_view text, std::string_view needle) {
    return Find(text, needle) != npos;
}

// First occurrence of the single byte `c` on a character boundary.
std::size_t FindChar(std::string_view text, char c, std::size_t from = 0);

// Last occurrence of byte `c` on a character boundary (a trail byte equal to `c` is skipped).
std::size_t FindLastChar(std::string_view text, char c);

// Reverses `text` character by character: a double-byte character keeps its byte order.
std::string ReverseChars(std::string_view text);

// Replaces every occurrence (character-aligned, left to right, no overlap) of `from` by `to`.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Removes every occurrence of the single-byte character `c` (trail bytes untouched).
std::string RemoveChar(std::string_view text, char c);

}  // namespace sorvane::gbk
