// SPDX-License-Identifier: GPL-3.0-or-later
#include "WebText.h"

#include <cctype>
#include <limits>

#include "common/CodePageConverter.h"

namespace sorvane::sim {

namespace {

// Accepts both upper- and lower-case hex digits; -1 marks any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Decodes only when two hex digits follow; an unfinished or bad escape such as "%4" or
        // "%zz" is copied unchanged.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

// Keeps letters, digits and "-_.~" and writes every other byte as two upper-case hex digits, so a
// space becomes "%20" and each GBK byte becomes its own escape.
std::string PercentEncode(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 0x0F]);
        }
    }
    return out;
}

// Changes only these four characters, so the result is safe in text and in double-quoted
// attributes.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string NumericEscape(std::string_view gbk, bool everyNonAscii) {
    std::string out;
    out.reserve(gbk.size() * 2);
    const auto reference = [&out](unsigned long codePoint) {
        out += "&#" + std::to_string(codePoint) + ";";
    };
    // In this mode GBK bytes pass through unchanged, and only the four markup characters become
    // references, for example '&' as "&#38;".
    if (!everyNonAscii) {
        for (const char c : gbk) {
            if (c == '&' || c == '<' || c == '>' || c == '"') {
                reference(static_cast<unsigned char>(c));
            } else {
                out.push_back(c);
            }
        }
        return out;
    }
    // GBK holds only characters of the Basic Multilingual Plane: one UTF-16 unit each.
    for (const char16_t u : GbkToUtf16(gbk)) {
        if (u >= 0x80 || u == '&' || u == '<' || u == '>' || u == '"') {
            reference(u);
        } else {
            out.push_back(static_cast<char>(u));
        }
    }
    return out;
}

bool FormField(std::string_view form, std::string_view key, std::string& value) {
    std::size_t start = 0;
    // Uses `<=`, so a trailing empty field is checked too; the loop ends when `start` passes the
    // end of the form.
    while (start <= form.size()) {
        std::size_t end = form.find('&', start);
        if (end == std::string_view::npos) end = form.size();
        const std::string_view field = form.substr(start, end - start);
        // The first field that matches wins; "id=" matches with an empty value, but a bare "id"
        // without '=' never matches.
        if (field.size() > key.size() && field.substr(0, key.size()) == key &&
            field[key.size()] == '=') {
            value = std::string(field.substr(key.size() + 1));
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool ParseCount(std::string_view text, long long& value) {
    // At most 18 digits, so the result stays below the long long maximum of about 9.2e18; signs,
    // spaces and empty input are rejected.
    if (text.empty() || text.size() > 18) return false;
    long long v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

}  // namespace sorvane::sim
