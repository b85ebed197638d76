// SPDX-License-Identifier: GPL-3.0-or-later
// Lexical layer of MarkupDoc: characters, name tokens, one node at a time, and the
// attributes of a tag. Every function reads a NUL-terminated GBK text (a std::string's data)
// and treats the first NUL as the end of the text. Scanning steps over double-byte
// characters, so a trail byte is never taken for a delimiter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sorvane {

// Byte classes and the hot inner searches, inline so that reading an attribute makes no call.
namespace markup_detail {

enum : uint8_t {
    kWhite = 1,         // " \t\n\r"
    kNameDelim = 2,     // ends a name token
    kLead = 4,          // GBK lead byte
    kElemStart = 8,     // may follow '<' in an element tag
    kAttrNameEnd = 16,  // ends an unquoted attribute name: whitespace, "=>/?"
    kNul = 32,          // the end of the text
    kValueEnd = 64,     // ends an unquoted attribute value: whitespace, ">"
    kNameChar = 128,    // a single-byte character of a plain attribute name (no quote)
};

constexpr std::array<uint8_t, 256> MakeClasses() {
    std::array<uint8_t, 256> t{};
    for (unsigned char c : {' ', '\t', '\n', '\r'}) t[c] |= kWhite | kNameDelim | kAttrNameEnd;
    for (unsigned char c : {'<', '>', '=', '\\', '/', '?', '!', '"', '\'', ';'}) t[c] |= kNameDelim;
    for (unsigned char c : {'=', '>', '/', '?'}) t[c] |= kAttrNameEnd;
    for (unsigned char c : {' ', '\t', '\n', '\r', '>'}) t[c] |= kValueEnd;
    t[0] |= kNul;
    for (int c = 0x81; c <= 0xFE; ++c) t[c] |= kLead;
    for (int c = 1; c < 256; ++c) {
        if (!(t[c] & (kAttrNameEnd | kLead)) && c != '"' && c != '\'') t[c] |= kNameChar;
    }
    t[':'] |= kElemStart;
    t['_'] |= kElemStart;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] |= kElemStart;
    for (int c = 'a'; c <= 0xFF; ++c) t[c] |= kElemStart;
    return t;
}
inline constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

// True when `f` starts a character, given that `known` (at or before it) does: only the run of
// lead bytes just before `f` matters, as a byte that is not a lead byte always ends a
// character. An odd run leaves `f` as the trail byte of the run's last character.
inline bool StartsChar(const unsigned char* s, int32_t known, int32_t f) {
    // Mostly the byte before is ASCII: decided without the table.
    if (f == known || s[f - 1] < 0x81) return true;
    int32_t run = 0;
    while (f - run > known && (kClasses[s[f - run - 1]] & kLead)) ++run;
    return (run & 1) == 0;
}

// The closing `quote` (a double or single quote) of a quoted value: the first one in [p, end)
// that starts a character,
// or `end`. `p` starts a character and [p, end) holds no NUL. `amp` and `ampLast` become the
// positions of the first and last '&' bytes before it, or -1, so that a value without one is
// copied as it is and decoding looks only between them. Values are mostly short: a few
// blocks of bytes at a time, inline, beat a library call per value.
inline int32_t FindClosingQuote(const unsigned char* s, int32_t p, int32_t end, unsigned char quote,
                                int32_t& amp, int32_t& ampLast) {
    amp = ampLast = -1;
    int32_t known = p;  // a character starts here
    int32_t q = p;
    while (true) {
        int32_t f = end;
#if defined(__SSE2__)
        // One of two constants rather than a broadcast of `quote`: the compiler would keep the
        // byte on the stack and read it back wider, a store-to-load stall on every value.
        const __m128i quotes = quote == '"' ? _mm_set1_epi8('"') : _mm_set1_epi8('\'');
        const __m128i amps = _mm_set1_epi8('&');
        while (q < end) {
            // The last block ends at `end` and overlaps bytes already seen, which are masked
            // out: the text before the tag is there to read, what follows it may not be.
            int32_t base = q;
            unsigned keep = 0xFFFF;
            if (q + 16 > end) {
                if (end < 16) break;
                base = end - 16;
                keep = (0xFFFFu << (q - base)) & 0xFFFFu;
            }
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + base));
            const unsigned mq =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quotes))) & keep;
            unsigned ma =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, amps))) & keep;
            if (mq) {
                const int k = __builtin_ctz(mq);
                ma &= (1u << k) - 1;
                f = base + k;
            }
            if (ma) {
                if (amp < 0) amp = base + __builtin_ctz(ma);
                ampLast = base + 31 - __builtin_clz(ma);
            }
            if (mq) break;
            q = base + 16;
        }
#endif
        if (f == end) {
            for (; q < end; ++q) {
                if (s[q] == quote) {
                    f = q;
                    break;
                }
                if (s[q] == '&') {
                    if (amp < 0) amp = q;
                    ampLast = q;
                }
            }
        }
        if (f == end || StartsChar(s, known, f)) return f;
        // The trail byte of a character: one starts right after it.
        known = q = f + 1;
    }
}

}  // namespace markup_detail

// Kinds of node. Only elements enter the index; the rest stay untouched in the text.
enum MarkupNodeKind : int {
    kNodeEndTag = 0,
    kNodeElement = 1,
    kNodeText = 2,
    kNodeWhitespace = 4,
    kNodeCData = 8,
    kNodeProcessingInstruction = 16,  // also the XML declaration
    kNodeComment = 32,
    kNodeDocType = 64,
    kNodeError = -1,
    kNodeEndOfText = -2,
};

struct MarkupNode {
    int kind = kNodeEndOfText;
    int32_t start = 0;
    int32_t length = 0;
    // Name token of a tag (element, end tag, processing instruction); empty otherwise.
    int32_t nameStart = 0;
    int32_t nameLength = 0;
    bool emptyElement = false;  // element written as one `<name .../>` tag
};

// Where an attribute lies in a tag.
struct MarkupAttribute {
    int32_t nameStart = 0;  // the name token, quotes included
    int32_t nameEnd = 0;
    int32_t nameInnerStart = 0;  // the name without quotes (what is compared)
    int32_t nameInnerEnd = 0;
    bool hasValue = false;
    // No '&' lies in the value before this offset; -1 when it holds none (nothing to decode).
    int32_t valueAmp = -1;
    int32_t valueAmpLast = -1;  // nor after this one
    int32_t valueStart = 0;     // the value without its quotes
    int32_t valueEnd = 0;
    int32_t tokenStart = 0;  // the value token, quotes included (what an edit replaces)
    int32_t tokenEnd = 0;
    // When the attribute is missing: the end of the tag's last name or value token, where a
    // new attribute goes.
    int32_t lastTokenEnd = 0;
};

// The attributes of one tag, in order, read one at a time: a reader kept beside a tag goes on
// where it stopped, so asking for several attributes reads the tag once.
class MarkupAttributeReader {
public:
    MarkupAttributeReader() = default;
    // [from, end) is the tag from the first byte of its name; it holds no NUL.
    MarkupAttributeReader(const char* text, int32_t from, int32_t end) { Reset(text, from, end); }
    // Starts over on another tag, in place (a reader kept in a cache is not copied).
    void Reset(const char* text, int32_t from, int32_t end);
    // The same when the tag's name is known to end at `nameEnd`, on a byte for which
    // MarkupScanner::EndsAttributeName holds.
    void ResetAfterName(const char* text, int32_t nameEnd, int32_t end) {
        m_text = text;
        m_end = end;
        m_pos = m_lastTokenEnd = nameEnd;
        m_done = false;
    }
    // The next attribute; false once the list has ended (at "/", ">", "?" or the tag's end).
    bool Next(MarkupAttribute& out) {
        if (m_done) return false;
        return NextPlain(out) || NextGeneral(out);
    }
    // The same by the general reading alone, which Next skips for the plain shape; the fuzz
    // target holds the two against each other.
    bool NextGeneral(MarkupAttribute& out);
    // End of the last name or value token read so far (at first: of the tag's name).
    int32_t LastTokenEnd() const { return m_lastTokenEnd; }

private:
    // Nearly every attribute is written ` name="value"`: that shape is read straight through,
    // inline. It gives the same tokens as NextGeneral, which reads everything else.
    bool NextPlain(MarkupAttribute& out) {
        using namespace markup_detail;
        const auto* s = reinterpret_cast<const unsigned char*>(m_text);
        const int32_t end = m_end;
        const int32_t p = m_pos;
        if (p + 1 >= end || s[p] != ' ' || !(kClasses[s[p + 1]] & kNameChar)) return false;
        int32_t n = p + 2;
        while (n < end && (kClasses[s[n]] & kNameChar)) ++n;
        if (n + 1 >= end || s[n] != '=' || (s[n + 1] != '"' && s[n + 1] != '\'')) return false;
        int32_t amp;
        int32_t ampLast;
        const int32_t q = FindClosingQuote(s, n + 2, end, s[n + 1], amp, ampLast);
        const int32_t tokenEnd = q < end ? q + 1 : q;
        out.nameStart = out.nameInnerStart = p + 1;
        out.nameEnd = out.nameInnerEnd = n;
        out.hasValue = true;
        out.valueAmp = amp;
        out.valueAmpLast = ampLast;
        out.valueStart = n + 2;
        out.valueEnd = q;
        out.tokenStart = n + 1;
        out.tokenEnd = tokenEnd;
        out.lastTokenEnd = m_pos = m_lastTokenEnd = tokenEnd;
        return true;
    }

    const char* m_text = nullptr;
    int32_t m_pos = 0;
    int32_t m_end = 0;
    int32_t m_lastTokenEnd = 0;
    bool m_done = true;
};

class MarkupScanner {
public:
    // First byte equal to `target` in [p, end), or `end`: a plain byte search with no regard
    // to characters. Inline: the texts searched are mostly attribute values of a few dozen
    // bytes, where a library call costs more than the search.
    static std::size_t FindByte(const char* text, std::size_t p, std::size_t end, char target) {
#if defined(__SSE2__)
        const __m128i wanted = _mm_set1_epi8(target);
        for (; p + 16 <= end; p += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + p));
            const auto mask =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
            if (mask) return p + static_cast<std::size_t>(__builtin_ctz(mask));
        }
#endif
        for (; p < end; ++p) {
            if (text[p] == target) return p;
        }
        return end;
    }

    static constexpr uint32_t kIgnoreCase = 0x8;  // the document flag that folds ASCII case

    // Length of the character at `pos`: 2 for a GBK lead byte followed by a non-NUL byte.
    static int32_t CharLength(const char* text, int32_t pos);
    static bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // True for the bytes that may start an element's name after '<'.
    static bool IsElementStart(char c);

    // End of the name token starting at `pos`: at least one character (a delimiter alone is
    // a token of its own); `pos` itself at the end of the text.
    static int32_t NameTokenEnd(const char* text, int32_t pos);
    // True when the token equals the wanted name: `name` starts with the token's bytes and
    // ends there or continues with one of " =/[]".
    static bool TokenEquals(const char* text, int32_t tokenStart, int32_t tokenEnd,
                            std::string_view name, uint32_t docFlags);
    // True for a name of single-byte characters, none a delimiter or one of " =/[]": such a
    // name equals a token exactly when PlainNameAt finds it.
    static bool IsPlainName(std::string_view name) {
        using namespace markup_detail;
        if (name.empty()) return false;
        for (const char ch : name) {
            const auto c = static_cast<unsigned char>(ch);
            if (c >= 0x80 || (kClasses[c] & (kNameDelim | kNul)) || c == '[' || c == ']')
                return false;
        }
        return true;
    }
    // The token rule for a plain name, case-sensitive: its bytes at `pos`, then a delimiter
    // or the end of the text.
    static bool PlainNameAt(const char* text, int32_t pos, std::string_view name) {
        const char* s = text + pos;
        // No byte of the name is NUL, so the compare stops at the text's end at the latest.
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (s[i] != name[i]) return false;
        }
        return IsDelimiterOrEnd(s[name.size()]);
    }
    // The bytes that end an unquoted name among a tag's attributes: blanks and "=>/?".
    static bool EndsAttributeName(char c) {
        return IsWhitespace(c) || c == '=' || c == '>' || c == '/' || c == '?';
    }
    // The bytes that end a name token, and the NUL that ends the text.
    static bool IsDelimiterOrEnd(char c) {
        using namespace markup_detail;
        return kClasses[static_cast<unsigned char>(c)] & (kNameDelim | kNul);
    }
    // Whole-name equality (end tag against start tag).
    static bool NamesEqual(std::string_view a, std::string_view b, uint32_t docFlags);
    // True when `name` is one whole name token that can start a tag.
    static bool IsValidTagName(std::string_view name);
    // True when `name` is one whole name token (an attribute name).
    static bool IsValidAttributeName(std::string_view name);

    // Reads the node at `offset`. Syntax errors are appended to `report` (may be null) and
    // give kNodeError with the node running to the next '>' (or the end of the text).
    static int ScanNode(const char* text, int32_t offset, MarkupNode& node, std::string* report);
    static int ScanNode(const std::string& text, int32_t offset, MarkupNode& node,
                        std::string* report) {
        return ScanNode(text.c_str(), offset, node, report);
    }

    // Finds attribute `name` among the tokens of the tag in [from, end), where `from` is the
    // first byte of the tag's name. Only the first attribute of a name counts.
    static bool FindAttribute(const char* text, int32_t from, int32_t end, std::string_view name,
                              uint32_t docFlags, MarkupAttribute& out);
};

}  // namespace sorvane
