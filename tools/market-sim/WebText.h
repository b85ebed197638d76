// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-level helpers for URLs, forms and HTML, shared by the simulator's pages.
#pragma once

#include <string>
#include <string_view>

namespace sorvane::sim {

// Decodes %XX escapes (and '+' as a space when asked); every other byte, raw GBK included,
// passes through unchanged. A malformed escape stays as it is.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// %XX-encodes everything but unreserved ASCII, so GBK bytes survive inside a link.
std::string PercentEncode(std::string_view bytes);

// Escapes & < > " for use in text and attribute values. GBK trail bytes are never in
// that range, so a byte-wise pass cannot split a character.
std::string HtmlEscape(std::string_view text);

// Escapes & < > " as decimal references (&#38; &#60; &#62; &#34;); with `everyNonAscii`
// also every non-ASCII character of the GBK text, as &#N; of its Unicode code point.
std::string NumericEscape(std::string_view gbk, bool everyNonAscii);

// The raw value of `key` in a form or query ("a=1&b=2"), or nothing when absent.
bool FormField(std::string_view form, std::string_view key, std::string& value);

// Reads a non-negative decimal number; false for anything else or an overflow.
bool ParseCount(std::string_view text, long long& value);

}  // namespace sorvane::sim
