// SPDX-License-Identifier: GPL-3.0-or-later
// Entity escaping of text written into a document, and decoding of values read from it.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

class MarkupEscape {
public:
    static constexpr int kEscapeQuotes = 0x100;    // also ' and "
    static constexpr int kEscapeKeepRefs = 0x200;  // leave existing references as they are

    // Replaces <, & and > (and with kEscapeQuotes ' and ") by entity references.
    static std::string EscapeText(std::string_view text, int flags);
    // The same, appended to `out`.
    static void AppendEscaped(std::string& out, std::string_view text, int flags);
    // Decodes entity and character references; a reference that cannot be decoded into GBK
    // stays as text.
    static std::string UnescapeText(std::string_view text) {
        return UnescapeText(text, 0, text.size());
    }
    // The same, told that no '&' lies outside [searchFrom, searchEnd) (a reader that found the
    // value has seen where its first and last ones are).
    static std::string UnescapeText(std::string_view text, std::size_t searchFrom,
                                    std::size_t searchEnd);
};

}  // namespace sorvane
