// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/MarkupScanner.h"

#include <cstring>

#include "profile/MarkupDoc.h"

namespace sorvane {

namespace {

using namespace markup_detail;

inline uint8_t Class(const unsigned char* s, int32_t p) { return kClasses[s[p]]; }

// Next character start; `p` must not be at the terminating NUL.
inline int32_t Step(const unsigned char* s, int32_t p) {
    return p + ((kClasses[s[p]] & kLead) && s[p + 1] ? 2 : 1);
}

// Position of the first `target` (an ASCII byte) that starts a character, at or after the
// character start `p`; the terminating NUL's position when there is none. Equivalent to
// stepping character by character, but lets the C library search the bytes.
int32_t FindChar(const unsigned char* s, int32_t p, unsigned char target) {
    while (true) {
        const char* hit = std::strchr(reinterpret_cast<const char*>(s) + p, target);
        if (hit == nullptr)
            return p + static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(s) + p));
        const auto f = static_cast<int32_t>(hit - reinterpret_cast<const char*>(s));
        if (StartsChar(s, p, f)) return f;
        p = f + 1;  // after a trail byte a character starts
    }
}

inline unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Compares n bytes; with ignoreCase ASCII letters fold, but only until a position holding
// equal high bytes is passed, so the trail bytes of double-byte characters never fold.
bool BytesEqual(const unsigned char* a, const unsigned char* b, std::size_t n, bool ignoreCase) {
    bool folding = ignoreCase;
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i]) {
            if (a[i] >= 0x80) folding = false;
            continue;
        }
        if (!folding || Upper(a[i]) != Upper(b[i])) return false;
    }
    return true;
}

const char* KindWord(int kind) {
    switch (kind) {
        case kNodeEndTag:
            return "end_tag";
        case kNodeElement:
            return "start_tag";
        case kNodeCData:
            return "cdata_section";
        case kNodeProcessingInstruction:
            return "processing_instruction";
        case kNodeComment:
            return "comment";
        case kNodeDocType:
            return "document_type";
        default:
            return "tag";
    }
}

// Position of `close` (a 2- or 3-byte marker) at or after `p`, or of the terminating NUL.
int32_t FindMarker(const unsigned char* s, int32_t p, std::string_view close) {
    while (true) {
        p = FindChar(s, p, static_cast<unsigned char>(close[0]));
        if (!s[p]) return p;
        std::size_t i = 1;
        while (i < close.size() && s[p + i] == static_cast<unsigned char>(close[i])) ++i;
        if (i == close.size()) return p;
        ++p;  // the marker's first byte is ASCII: a one-byte character
    }
}

// Position of the next '>' at or after `p`, or of the terminating NUL.
int32_t FindCloseAngle(const unsigned char* s, int32_t p) { return FindChar(s, p, '>'); }

}  // namespace

int32_t MarkupScanner::CharLength(const char* text, int32_t pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    return (kClasses[s[pos]] & kLead) && s[pos + 1] ? 2 : 1;
}

bool MarkupScanner::IsElementStart(char c) {
    return kClasses[static_cast<unsigned char>(c)] & kElemStart;
}

int32_t MarkupScanner::NameTokenEnd(const char* text, int32_t pos) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    if (!s[pos]) return pos;
    if (Class(s, pos) & kNameDelim) return pos + 1;
    while (s[pos] && !(Class(s, pos) & kNameDelim)) pos = Step(s, pos);
    return pos;
}

bool MarkupScanner::TokenEquals(const char* text, int32_t tokenStart, int32_t tokenEnd,
                                std::string_view name, uint32_t docFlags) {
    const auto length = static_cast<std::size_t>(tokenEnd - tokenStart);
    if (length == 0 || name.size() < length) return false;
    if (!BytesEqual(reinterpret_cast<const unsigned char*>(text) + tokenStart,
                    reinterpret_cast<const unsigned char*>(name.data()), length,
                    docFlags & kIgnoreCase))
        return false;
    if (name.size() == length) return true;
    const char next = name[length];
    return next == ' ' || next == '=' || next == '/' || next == '[' || next == ']';
}

bool MarkupScanner::NamesEqual(std::string_view a, std::string_view b, uint32_t docFlags) {
    return a.size() == b.size() && BytesEqual(reinterpret_cast<const unsigned char*>(a.data()),
                                              reinterpret_cast<const unsigned char*>(b.data()),
                                              a.size(), docFlags & kIgnoreCase);
}

bool MarkupScanner::IsValidAttributeName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    const std::string copy(name);  // NUL-terminated for the scanner
    if (kClasses[static_cast<unsigned char>(copy[0])] & kNameDelim) return false;
    return NameTokenEnd(copy.c_str(), 0) == static_cast<int32_t>(copy.size());
}

bool MarkupScanner::IsValidTagName(std::string_view name) {
    return IsValidAttributeName(name) && IsElementStart(name[0]);
}

int MarkupScanner::ScanNode(const char* text, int32_t offset, MarkupNode& node,
                            std::string* report) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    node = MarkupNode{};
    node.start = offset;
    int32_t p = offset;
    if (!s[p]) return node.kind = kNodeEndOfText;

    if (s[p] != '<') {
        int kind = kNodeWhitespace;
        while (s[p] && s[p] != '<') {
            if (!(Class(s, p) & kWhite)) {
                kind = kNodeText;
                // Past the first non-blank only the '<' matters.
                p = FindChar(s, p, '<');
                break;
            }
            ++p;
        }
        node.length = p - offset;
        return node.kind = kind;
    }

    auto finish = [&](int kind, int32_t end) {
        node.length = end - offset;
        return node.kind = kind;
    };
    auto unterminated = [&](int kind, int32_t end) {
        MarkupDoc::AddReportEntry(report, "unterminated_tag_syntax", KindWord(kind),
                                  MarkupDoc::kReportType, offset);
        return finish(kNodeError, end);
    };
    auto syntaxError = [&](const char* entry, int32_t from) {
        MarkupDoc::AddReportEntry(report, entry, std::nullopt, 0, offset);
        const int32_t end = FindCloseAngle(s, from);
        return finish(kNodeError, s[end] ? end + 1 : end);
    };
    auto tooLong = [&](int kind, int32_t end) {
        // The index cannot hold the tag's length: it stays in the text, unindexed.
        MarkupDoc::AddReportEntry(report, "tag_too_long", KindWord(kind), MarkupDoc::kReportType,
                                  offset);
        return finish(kNodeError, end);
    };

    const unsigned char c1 = s[p + 1];
    if (c1 == '/') {
        node.nameStart = p + 2;
        node.nameLength = NameTokenEnd(text, p + 2) - node.nameStart;
        const int32_t q = FindCloseAngle(s, node.nameStart + node.nameLength);
        if (!s[q]) return unterminated(kNodeEndTag, q);
        if (q + 1 - offset > static_cast<int32_t>(ElementPos::kEndTagMax))
            return tooLong(kNodeEndTag, q + 1);
        return finish(kNodeEndTag, q + 1);
    }
    if (c1 == '?') {
        node.nameStart = p + 2;
        node.nameLength = NameTokenEnd(text, p + 2) - node.nameStart;
        const int32_t q = FindMarker(s, p + 2, "?>");
        if (!s[q]) return unterminated(kNodeProcessingInstruction, q);
        return finish(kNodeProcessingInstruction, q + 2);
    }
    if (c1 == '!') {
        const unsigned char c2 = s[p + 2];
        if (c2 == '-') {
            if (s[p + 3] != '-') return syntaxError("comment_tag_syntax", p + 1);
            const int32_t q = FindMarker(s, p + 4, "-->");
            if (!s[q]) return unterminated(kNodeComment, q);
            return finish(kNodeComment, q + 3);
        }
        if (c2 == '[') {
            if (s[p + 3] != 'C') return syntaxError("cdata_section_syntax", p + 1);
            const int32_t q = FindMarker(s, p + 3, "]]>");
            if (!s[q]) return unterminated(kNodeCData, q);
            return finish(kNodeCData, q + 3);
        }
        if (c2 == 'D') {
            bool inSubset = false;
            int32_t q = p + 2;
            while (true) {
                const unsigned char c = s[q];
                if (!c) return unterminated(kNodeDocType, q);
                if (!inSubset) {
                    if (c == '>') return finish(kNodeDocType, q + 1);
                    if (c == '[') inSubset = true;
                } else if (c == ']') {
                    inSubset = false;
                } else if (c == '<' && s[q + 1] == '!') {
                    const unsigned char d = s[q + 2];
                    if (d && d != 'E' && d != 'A' && d != 'N')
                        return syntaxError("doctype_tag_syntax", q);
                }
                q = Step(s, q);
            }
        }
        if (!c2) return unterminated(-1, p + 2);
        return syntaxError("exclamation_tag_syntax", p + 1);
    }
    if (!c1) return unterminated(-1, p + 1);
    if (!(kClasses[c1] & kElemStart)) return syntaxError("first_tag_syntax", p + 1);

    // Element tag: '>' closes it except inside a quoted value, and quotes count only after '='.
    node.nameStart = p + 1;
    const int32_t nameEnd = NameTokenEnd(text, p + 1);
    node.nameLength = nameEnd - node.nameStart;
    int32_t q = nameEnd;
    int32_t last = -1;  // start of the last character before q, once past the name
    while (true) {
        const unsigned char c = s[q];
        if (!c) return unterminated(kNodeElement, q);
        if (c == '>') break;
        last = q;
        if (c == '=') {
            ++q;
            while (Class(s, q) & kWhite) last = q++;
            const unsigned char quote = s[q];
            if (quote == '"' || quote == '\'') {
                q = FindChar(s, q + 1, quote);
                if (!s[q]) return unterminated(kNodeElement, q);
                last = q++;
            }
            continue;
        }
        q = Step(s, q);
    }
    if (q + 1 - offset > static_cast<int32_t>(ElementPos::kStartTagMax))
        return tooLong(kNodeElement, q + 1);
    if (last >= 0 && s[last] == '/') {
        // A '/' character before '>' makes an empty-element tag when it follows a blank, a
        // quote or the name. Blanks and quotes are never trail bytes, so one byte back is safe.
        const unsigned char b = s[last - 1];
        node.emptyElement = last == nameEnd || kClasses[b] & kWhite || b == '"' || b == '\'';
    }
    return finish(kNodeElement, q + 1);
}

namespace {

int32_t SkipWhite(const unsigned char* s, int32_t p, int32_t end) {
    while (p < end && (Class(s, p) & kWhite)) ++p;
    return p;
}

// One token of a tag from `p`; a quoted token also gives its inner span.
struct Token {
    int32_t start, end, innerStart, innerEnd;
    int32_t amp;      // no '&' lies before it inside the token; -1 when there is none
    int32_t ampLast;  // nor after this one
};
// Inlined and filled in place: a call returning the struct through memory costs a
// store-to-load stall per token, which is most of the time of reading an attribute.
[[gnu::always_inline]] inline void ReadToken(const unsigned char* s, int32_t p, int32_t end,
                                             bool value, Token& t) {
    t = Token{p, p, p, p, p, 0x7FFFFFFF};
    const unsigned char c = s[p];
    if (c == '"' || c == '\'') {
        // An indexed tag holds no NUL: the scanner ends the text at the first one.
        const int32_t q = FindClosingQuote(s, p + 1, end, c, t.amp, t.ampLast);
        t.innerStart = p + 1;
        t.innerEnd = q;
        t.end = q < end ? q + 1 : q;
        return;
    }
    int32_t q = p;
    if (!value && (Class(s, q) & kAttrNameEnd)) {
        q = p + 1;  // a delimiter alone
    } else {
        // Single-byte characters in a tight loop; a lead byte steps over its character.
        const uint8_t stop = (value ? kValueEnd : kAttrNameEnd) | kNul | kLead;
        while (q < end) {
            const uint8_t c = Class(s, q);
            if (!(c & stop)) {
                ++q;
            } else if ((c & kLead) && !(c & kNul)) {
                q = Step(s, q);
            } else {
                break;
            }
        }
    }
    t.end = t.innerEnd = q < end ? q : end;
}

}  // namespace

void MarkupAttributeReader::Reset(const char* text, int32_t from, int32_t end) {
    m_text = text;
    m_end = end;
    m_lastTokenEnd = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const int32_t p = SkipWhite(s, from, end);
    if (p >= end || !s[p]) {
        m_pos = end;
        m_done = true;
        return;
    }
    Token tagName;
    ReadToken(s, p, end, false, tagName);
    m_lastTokenEnd = m_pos = tagName.end;
    m_done = false;
}

bool MarkupAttributeReader::NextGeneral(MarkupAttribute& out) {
    if (m_done) return false;
    const auto* s = reinterpret_cast<const unsigned char*>(m_text);
    const int32_t end = m_end;
    int32_t p = m_pos;
    p = SkipWhite(s, p, end);
    if (p >= end || !s[p] || s[p] == '/' || s[p] == '>' || s[p] == '?') {
        m_done = true;
        return false;
    }
    Token token;
    ReadToken(s, p, end, false, token);
    out.nameStart = token.start;
    out.nameEnd = token.end;
    out.nameInnerStart = token.innerStart;
    out.nameInnerEnd = token.innerEnd;
    p = token.end;
    int32_t last = token.end;
    bool hasValue = false;
    // Usually `name="value"`: the blanks around '=' are skipped only when there are some.
    int32_t eq = p < end && (Class(s, p) & kWhite) ? SkipWhite(s, p, end) : p;
    if (eq < end && s[eq] == '=') {
        int32_t v = eq + 1;
        if (v < end && (Class(s, v) & kWhite)) v = SkipWhite(s, v, end);
        if (v < end && s[v]) {
            ReadToken(s, v, end, true, token);
            hasValue = true;
            p = last = token.end;
        } else {
            p = v;
        }
    }
    out.hasValue = hasValue;
    if (hasValue) {
        out.valueAmp = token.amp;
        out.valueAmpLast = token.ampLast;
        out.valueStart = token.innerStart;
        out.valueEnd = token.innerEnd;
        out.tokenStart = token.start;
        out.tokenEnd = token.end;
    } else {
        out.valueAmp = -1;
        out.valueStart = out.valueEnd = out.tokenStart = out.tokenEnd = 0;
    }
    m_pos = p;
    m_lastTokenEnd = last;
    out.lastTokenEnd = last;
    return true;
}

bool MarkupScanner::FindAttribute(const char* text, int32_t from, int32_t end,
                                  std::string_view name, uint32_t docFlags, MarkupAttribute& out) {
    MarkupAttributeReader reader(text, from, end);
    MarkupAttribute a;
    while (reader.Next(a)) {
        if (TokenEquals(text, a.nameInnerStart, a.nameInnerEnd, name, docFlags)) {
            out = a;
            return true;
        }
    }
    out = MarkupAttribute{};
    out.lastTokenEnd = reader.LastTokenEnd();
    return false;
}

}  // namespace sorvane
