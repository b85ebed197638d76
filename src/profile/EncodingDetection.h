// SPDX-License-Identifier: GPL-3.0-or-later
// Finding a file's encoding from its own bytes: a declaration near the start, or whether the
// bytes read as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

// The encoding an XML declaration at offset 0 names, or the charset of an HTML page's
// Content-Type meta inside its head; empty when there is none. Reading stops at a NUL.
std::string GetDeclaredEncoding(const std::string& text);

// A loose UTF-8 check, enough to tell UTF-8 from GBK: it walks sequences up to a NUL or the
// end, taking the length of each from its lead byte's bits 5-3 and requiring only that
// continuation bytes be 0x80 or above (overlong and surrogate forms pass). `multiByte`
// receives the number of multi-byte sequences seen; `truncated` says whether the first
// invalid sequence ran into the end of the buffer.
bool IsValidUtf8(const char* bytes, std::size_t length, int* multiByte = nullptr,
                 bool* truncated = nullptr);

// Well-formed UTF-8 in full: no overlong forms, no surrogates, nothing above U+10FFFF, no
// sequence cut short, no stray continuation byte. Enough to tell a GBK file from a UTF-8 one
// where the loose check takes GBK pairs for UTF-8 sequences.
bool IsStrictUtf8(std::string_view bytes);

// Every byte 0x81-0xFE leads a pair whose trail byte is 0x40-0xFE but not 0x7F; 0x80 (the
// euro sign) stands alone; 0xFF is never part of GBK text.
bool IsValidGbk(std::string_view bytes);

}  // namespace sorvane
