// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/EncodingDetection.h"

#include <cstdint>
#include <optional>

#include "common/AsciiScan.h"
#include "profile/MarkupDoc.h"
#include "profile/MarkupScanner.h"

namespace sorvane {

bool IsValidUtf8(const char* bytes, std::size_t length, int* multiByte, bool* truncated) {
    int sequences = 0;
    bool ranOut = false;
    bool valid = true;
    std::size_t pos = 0;
    // A NUL ends the check as the end of the buffer does, so bytes after a NUL are never looked
    // at.
    while (pos < length && bytes[pos] != '\0') {
        const auto lead = static_cast<unsigned char>(bytes[pos]);
        if (lead < 0x80) {
            // Skips the whole ASCII run in one step.
            pos += AsciiPrefixNoNul(bytes + pos, length - pos);
            continue;
        }
        std::size_t follow = 0;
        // The lead's bit 5 clear means one continuation byte (0xC3), bit 4 clear two (0xE4), bit 3
        // clear three (0xF0). A lead of 0xF8 or above is invalid.
        if ((lead & 0x20) == 0) {
            follow = 1;
        } else if ((lead & 0x10) == 0) {
            follow = 2;
        } else if ((lead & 0x08) == 0) {
            follow = 3;
        } else {
            valid = false;
            break;
        }
        // Compares the bytes left after the lead with those needed. With length 5 and a lead at 3,
        // one byte is left, so lead 0xE4 sets truncated.
        if (length - pos - 1 < follow) {
            valid = false;
            ranOut = true;
            break;
        }
        for (std::size_t i = 1; i <= follow && valid; ++i) {
            // A NUL inside a sequence fails here too, being below 0x80.
            if (static_cast<unsigned char>(bytes[pos + i]) < 0x80) valid = false;
        }
        if (!valid) break;
        ++sequences;
        pos += follow + 1;
    }
    // Both outputs are written on every path, failure included. The count holds only the complete
    // sequences before the failure.
    if (multiByte != nullptr) *multiByte = sequences;
    if (truncated != nullptr) *truncated = ranOut;
    return valid;
}

bool IsStrictUtf8(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t pos = 0;
    while (pos < n) {
        pos += AsciiPrefix(bytes.data() + pos, n - pos);
        if (pos == n) break;
        const unsigned char lead = p[pos];
        // The second byte's range is where overlongs, surrogates and code points above
        // U+10FFFF are shut out; every later byte is a plain continuation byte.
        std::size_t follow = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // Leads 0x80-0xC1 and 0xF5-0xFF fall to the final else: continuation bytes, the overlong
        // leads 0xC0/0xC1, and leads past the Unicode range.
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            // After 0xE0 the second byte must be 0xA0 or more, since below that are overlong
            // forms. After 0xED it must be 0x9F or less, since above that lie the surrogates
            // U+D800-U+DFFF.
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            // After 0xF0 the second byte must be 0x90 or more, since below that is overlong. After
            // 0xF4 it must be 0x8F or less, since above that is past U+10FFFF.
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (n - pos - 1 < follow) return false;
        if (p[pos + 1] < low || p[pos + 1] > high) return false;
        for (std::size_t i = 2; i <= follow; ++i) {
            if (p[pos + i] < 0x80 || p[pos + i] > 0xBF) return false;
        }
        pos += follow + 1;
    }
    return true;
}

bool IsValidGbk(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t pos = 0;
    while (pos < n) {
        pos += AsciiPrefix(bytes.data() + pos, n - pos);
        if (pos == n) break;
        const unsigned char lead = p[pos];
        // 0x80 is taken as a single byte and never as a lead.
        if (lead == 0x80) {
            ++pos;
            continue;
        }
        // A lead in the last byte has no trail, so the text is cut short.
        if (lead == 0xFF || pos + 1 == n) return false;
        const unsigned char trail = p[pos + 1];
        // Trails 0x40-0x7E are ASCII values. The pair is consumed whole, so such a trail is never
        // read again as a character of its own.
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
        pos += 2;
    }
    return true;
}

namespace {

constexpr uint32_t kIgnoreCase = MarkupScanner::kIgnoreCase;

bool NameIs(std::string_view name, std::string_view wanted) {
    return MarkupScanner::NamesEqual(name, wanted, kIgnoreCase);
}

// Value of attribute `name` of the tag whose name starts at `from`, or nothing.
std::optional<std::string_view> Attribute(const std::string& text, const MarkupNode& node,
                                          int32_t from, std::string_view name) {
    // Searches the tag's attributes from `from` to the end of the node. An attribute written
    // without a value counts as absent. The value comes back as it stands in the text, with
    // entities left as written.
    MarkupAttribute attr;
    if (!MarkupScanner::FindAttribute(text.c_str(), from, node.start + node.length, name,
                                      kIgnoreCase, attr) ||
        !attr.hasValue) {
        return std::nullopt;
    }
    return std::string_view(text).substr(attr.valueStart, attr.valueEnd - attr.valueStart);
}

// The name token after "charset" "=" in a Content-Type value such as "text/html; charset=gbk".
std::string CharsetOf(std::string_view content) {
    const std::string value(content);  // NUL-terminated for the scanner
    // Holds the last two tokens. A token is returned once the two before it were "charset" (case
    // folded) and "=". When no such pair occurs, the result is empty.
    std::string_view previous[2];
    int32_t pos = 0;
    while (value[pos] != '\0') {
        if (MarkupScanner::IsWhitespace(value[pos])) {
            ++pos;
            continue;
        }
        const int32_t end = MarkupScanner::NameTokenEnd(value.c_str(), pos);
        const std::string_view token = std::string_view(value).substr(pos, end - pos);
        if (previous[1] == "=" && NameIs(previous[0], "charset")) return std::string(token);
        previous[0] = previous[1];
        previous[1] = token;
        pos = end;
    }
    return {};
}

}  // namespace

std::string GetDeclaredEncoding(const std::string& text) {
    // The scanner reads up to the first NUL, which also ends the search.
    if (text.size() > MarkupDoc::kMaxDocLength) return {};
    // Only the first element decides: when it is not html, there is no meta to read and the result
    // is empty.
    bool inHtml = false;
    MarkupNode node;
    int32_t offset = 0;
    for (;;) {
        const int kind = MarkupScanner::ScanNode(text.c_str(), offset, node, nullptr);
        // The end of the text or a scan error ends the search with no encoding.
        if (kind == kNodeEndOfText || kind == kNodeError) return {};
        offset = node.start + node.length;
        const std::string_view name =
            std::string_view(text).substr(node.nameStart, node.nameLength);
        // An xml declaration counts only at offset 0. It gives the answer directly, which is empty
        // when it has no encoding value.
        if (kind == kNodeProcessingInstruction && node.start == 0 && NameIs(name, "xml")) {
            return std::string(Attribute(text, node, node.nameStart, "encoding").value_or(""));
        }
        if (kind == kNodeElement) {
            if (!inHtml) {
                if (!NameIs(name, "html")) return {};
                inHtml = true;
            } else if (NameIs(name, "meta")) {
                const auto equiv = Attribute(text, node, node.nameStart, "http-equiv");
                const auto content = Attribute(text, node, node.nameStart, "content");
                // Only a meta with both http-equiv equal to Content-Type and a content attribute
                // decides. Its charset may still come out empty, and other metas are passed over.
                if (equiv && content && NameIs(*equiv, "Content-Type")) return CharsetOf(*content);
            }
        }
        // Reaching the end of head ends the search, so a meta after it is never taken.
        if (kind == kNodeEndTag && NameIs(name, "head")) return {};
    }
}

}  // namespace sorvane
