// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/WireUrl.h"

namespace sorvane {

namespace {

// Indexed by a nibble. For example, byte 0xB0 gives 'B' from 0xB and '0' from 0x0, so it is
// written as "%B0".
constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char c) {
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string WireUrl::Encode(std::string_view url) {
    // With no '#', find gives npos and the whole URL is kept.
    url = url.substr(0, url.find('#'));
    std::string out;
    out.reserve(url.size());
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        // '%', '?', '&' and '/' pass unchanged, so escapes already present and the URL's own
        // structure are kept as they are.
        if (c >= 0x80 || c <= 0x20 || c == 0x7F)
            AppendEscaped(out, c);
        else
            out.push_back(ch);
    }
    return out;
}

std::string WireUrl::EncodeQueryValue(std::string_view value) {
    std::string out;
    // Three bytes per input byte is the most that can be written, which happens when every byte is
    // escaped.
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsUnreserved(c))
            out.push_back(ch);
        else
            AppendEscaped(out, c);
    }
    return out;
}

}  // namespace sorvane
