// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/UnitName.h"

#include <cstdio>

namespace sorvane {

std::string SystemdEscape(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // '.' stays only when it isn't the first byte; a leading dot becomes \x2e.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ':' || c == '_' || (c == '.' && i > 0);
        if (c == '/') {
            // '-' is not plain and so is escaped as \x2d, which keeps it apart from an escaped
            // '/'. For example, "shop/a-b" becomes "shop-a\x2db".
            out += '-';
        } else if (plain) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            // "\x" plus two hex digits plus the NUL fill exactly five bytes, because a byte never
            // exceeds ff.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

std::string CheckUnitName(const std::string& utf8Account, const char* kind) {
    return "sorvane-check@" + SystemdEscape(utf8Account) + "." + kind;
}

}  // namespace sorvane
