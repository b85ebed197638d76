// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/MarkupDoc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/Gbk.h"

namespace sorvane {

namespace {
constexpr int32_t kElementNode = 1;
constexpr const char* kLineBreak = "\r\n";

inline bool IsWhite(char c) { return MarkupScanner::IsWhitespace(c); }

// The longest leading run of whole characters whose escaped form fits in `limit` bytes.
std::string_view CutToEscaped(std::string_view text, std::size_t limit) {
    // Counts escaped bytes: '<' and '>' cost 4, '&' costs 5, and either quote costs 6. Example
    // with limit 10 and "a<b&": 1+4+1 = 6, then '&' would make 11, so "a<b" is returned.
    std::size_t escaped = 0;
    std::size_t p = 0;
    while (p < text.size()) {
        // A multi-byte character is kept or dropped whole, at its raw length.
        const std::size_t n = gbk::CharLength(text, p);
        std::size_t cost = n;
        if (n == 1) {
            switch (text[p]) {
                case '<':
                case '>':
                    cost = 4;
                    break;
                case '&':
                    cost = 5;
                    break;
                case '"':
                case '\'':
                    cost = 6;
                    break;
                default:
                    break;
            }
        }
        if (escaped + cost > limit) break;
        escaped += cost;
        p += n;
    }
    return text.substr(0, p);
}
}  // namespace

struct MarkupDoc::OpenElement {
    int32_t nameStart;
    int32_t nameLength;
    int32_t pos;
};

// The null form clears text, report and index, then parses the empty text. This leaves record 0 in
// place before any text is set.
MarkupDoc::MarkupDoc() { SetDoc(static_cast<const char*>(nullptr)); }

MarkupDoc::MarkupDoc(std::string_view text) {
    SetDoc(static_cast<const char*>(nullptr));
    SetDoc(text);
}

bool MarkupDoc::SetDoc(const char* text) {
    if (text != nullptr) return SetDoc(std::string_view(text));
    // Refused while a file is being read or written.
    if (m_nDocFlags & (DocReadingFile | DocWritingFile)) return false;
    m_strDoc.clear();
    m_strResult.clear();
    m_index.Release();
    return Parse();
}

bool MarkupDoc::SetDoc(std::string_view text) {
    if (m_nDocFlags & (DocReadingFile | DocWritingFile)) return false;
    m_strResult.clear();
    // Text past kMaxDocLength is not kept. The document is left empty with a report entry instead.
    if (text.size() > kMaxDocLength) {
        m_strDoc.clear();
        AddReportEntry(&m_strResult, "document_too_long", std::nullopt, kReportLength,
                       static_cast<int32_t>(kMaxDocLength));
    } else {
        // Room for a few edits: the first one would otherwise copy the whole text to grow it,
        // which for a large profile costs far more than the edit itself.
        const std::size_t room = std::min(text.size() / 16 + 4096, kMaxDocLength - text.size());
        // Clearing before reserve keeps reserve from copying the old text. Example: 1,000,000
        // bytes get 62,500 + 4,096 bytes of room, capped so the total stays within kMaxDocLength.
        if (m_strDoc.capacity() < text.size() + room) {
            m_strDoc.clear();
            m_strDoc.reserve(text.size() + room);
        }
        m_strDoc.assign(text.data(), text.size());
    }
    return Parse();
}

void MarkupDoc::ResetCursor() {
    m_iPosParent = m_iPos = m_iPosChild = 0;
    m_nNodeType = m_nNodeOffset = m_nNodeLength = 0;
}

int32_t MarkupDoc::NewRecord() {
    // Call this before taking references from Rec(): growth reallocates the last, partial segment,
    // so references into it go stale.
    if (m_iPosFree >= m_index.Capacity()) m_index.GrowByHalf();
    const int32_t i = m_iPosFree++;
    // The record comes back zeroed, so every link starts at 0.
    Rec(i) = ElementPos{};
    return i;
}

// Siblings form a chain through next, ending at 0. The first child's prev points at the last
// child, so appending costs the same however many siblings there are.
void MarkupDoc::LinkLastChild(int32_t parent, int32_t i) {
    ElementPos& p = Rec(parent);
    ElementPos& e = Rec(i);
    e.parent = parent;
    e.next = 0;
    if (!p.child) {
        p.child = i;
        // The only child is its own last child.
        e.prev = i;
        e.flags |= ElementPos::kFirstChild;
        return;
    }
    ElementPos& first = Rec(p.child);
    const int32_t last = first.prev;
    Rec(last).next = i;
    e.prev = last;
    first.prev = i;
}

void MarkupDoc::LinkFirstChild(int32_t parent, int32_t i) {
    ElementPos& p = Rec(parent);
    if (!p.child) return LinkLastChild(parent, i);
    ElementPos& e = Rec(i);
    ElementPos& first = Rec(p.child);
    e.parent = parent;
    e.next = p.child;
    // The new first child takes over the pointer to the last child. The old first child loses its
    // first-child flag.
    e.prev = first.prev;
    e.flags |= ElementPos::kFirstChild;
    first.prev = i;
    first.flags &= ~ElementPos::kFirstChild;
    p.child = i;
}

void MarkupDoc::LinkAfter(int32_t ref, int32_t i) {
    ElementPos& r = Rec(ref);
    ElementPos& e = Rec(i);
    e.parent = r.parent;
    e.prev = ref;
    e.next = r.next;
    r.next = i;
    if (e.next) {
        Rec(e.next).prev = i;
    } else {
        // Appending after the last child makes the new record the last, so the first child's prev
        // must follow.
        Rec(Rec(r.parent).child).prev = i;
    }
}

void MarkupDoc::LinkBefore(int32_t ref, int32_t i) {
    ElementPos& r = Rec(ref);
    // Before the first child means a new first child, which has to take over the last-child
    // pointer.
    if (r.flags & ElementPos::kFirstChild) return LinkFirstChild(r.parent, i);
    ElementPos& e = Rec(i);
    e.parent = r.parent;
    e.prev = r.prev;
    e.next = ref;
    // Here ref is not first, so ref.prev is a real previous sibling.
    Rec(r.prev).next = i;
    r.prev = i;
}

// Elements stack[from .. count-1] were left open when an end tag of an element below them (or
// the end of the text) came. Each is closed at its start tag and its children become its
// following siblings. Done for the whole run at once, so every child moves once however deep
// the run is.
void MarkupDoc::CloseUnended(OpenElement* stack, std::size_t from, std::size_t count,
                             int32_t offset2) {
    const char* s = m_strDoc.c_str();
    // Reports innermost first, from the deepest open element outward.
    for (std::size_t d = count; d-- > from;) {
        const OpenElement& open = stack[d];
        AddReportEntry(&m_strResult, "unended_start_tag",
                       std::string_view(s + open.nameStart, open.nameLength), 0,
                       Rec(open.pos).start, offset2);
    }
    // The children go to the element whose end tag matched, or to the document when the text ran
    // out.
    const int32_t target = from > 0 ? stack[from - 1].pos : 0;
    bool errorInside = false;
    // Starts as the first element of the run: with no children to move, it is the last in the
    // target's list.
    int32_t tail = stack[from].pos;
    for (std::size_t d = from; d < count; ++d) {
        const int32_t u = stack[d].pos;
        ElementPos& e = Rec(u);
        errorInside |= (e.flags & ElementPos::kErrorInside) != 0;
        // The closed element keeps only its start tag as length and is marked unended. Its
        // error-inside flag passes on to the target.
        e.flags = (e.flags & ~ElementPos::kErrorInside) | ElementPos::kNoEnd;
        e.length = e.StartTagLength();
        const int32_t child = e.child;
        if (!child) continue;
        // u is the last element of the target's list here; its children follow it.
        e.child = 0;
        e.next = child;
        ElementPos& c = Rec(child);
        c.prev = u;
        c.flags &= ~ElementPos::kFirstChild;
        // Example: <a><b><c>x</a> closes b and c. c, b's only child, follows b under a, so a's
        // list is b, c with tail c.
        for (int32_t x = child; x; x = Rec(x).next) {
            Rec(x).parent = target;
            tail = x;
        }
    }
    ElementPos& t = Rec(target);
    // Fixes the last-child pointer once, after all the moves.
    Rec(t.child).prev = tail;
    // The document record gets no error-inside flag. Its not-well-formed flag is set instead.
    if (errorInside && target) t.flags |= ElementPos::kErrorInside;
    Rec(0).flags |= ElementPos::kNotWellFormed;
}

bool MarkupDoc::Parse() {
    ForgetAttributes();
    ResetCursor();
    m_iPosFree = 1;
    m_iPosDeleted = 0;
    // Example: 64 KB of text starts with 1,032 records, one per 64 bytes plus 8.
    const auto wanted = static_cast<int32_t>(m_strDoc.size() / 64 + 8);
    if (m_index.Capacity() < wanted) m_index.Reserve(wanted);
    Rec(0) = ElementPos{};
    // Empty text is never well formed, but record 0 is set.
    if (m_strDoc.empty()) return false;

    const char* s = m_strDoc.c_str();
    std::vector<OpenElement> stack;
    stack.reserve(7);
    int32_t parent = 0;
    // The first element made is always at document level, so it stands for the root.
    int32_t first = 0;
    int32_t offset = 0;
    MarkupNode node;
    while (true) {
        const int kind = MarkupScanner::ScanNode(s, offset, node, &m_strResult);
        if (kind == kNodeEndOfText) break;
        offset = node.start + node.length;
        if (kind == kNodeElement) {
            const int32_t i = NewRecord();
            ElementPos& e = Rec(i);
            e.start = node.start;
            e.length = node.length;
            // The start tag is taken as the whole node. For a non-empty element its end tag fixes
            // length and tag lengths later. If no end tag ever comes, CloseUnended cuts the length
            // back to the start tag.
            e.SetTagLengths(node.length, 0);
            // The level is the number of elements open around this one.
            e.SetLevel(static_cast<uint32_t>(stack.size()));
            LinkLastChild(parent, i);
            if (!first) first = i;
            if (!node.emptyElement) {
                stack.push_back({node.nameStart, node.nameLength, i});
                parent = i;
            }
        } else if (kind == kNodeEndTag) {
            const std::string_view name(s + node.nameStart, node.nameLength);
            std::size_t match = stack.size();
            // Searches the open elements from the innermost outward. The search stops at the first
            // name that matches under the document's case rule.
            while (match-- > 0) {
                const OpenElement& open = stack[match];
                if (MarkupScanner::NamesEqual(std::string_view(s + open.nameStart, open.nameLength),
                                              name, m_nDocFlags))
                    break;
            }
            // An end tag matching nothing open is reported and skipped. The element it stands in
            // gets the error-inside flag.
            if (match == static_cast<std::size_t>(-1)) {
                Rec(0).flags |= ElementPos::kNotWellFormed;
                if (parent) Rec(parent).flags |= ElementPos::kErrorInside;
                AddReportEntry(&m_strResult, "lone_end_tag", name, 0, node.start);
                continue;
            }
            // Elements opened after the match and still open are closed at their start tags before
            // the match itself ends.
            if (match + 1 < stack.size())
                CloseUnended(stack.data(), match + 1, stack.size(), node.start + 1);
            ElementPos& e = Rec(stack[match].pos);
            // offset is already past the end tag, so the length runs to its end.
            e.length = offset - e.start;
            e.SetTagLengths(e.StartTagLength(), node.length);
            parent = e.parent;
            stack.resize(match);
        } else if (kind == kNodeError) {
            // A scan error marks the document and the element it falls in. Parsing goes on after
            // the node.
            Rec(0).flags |= ElementPos::kNotWellFormed;
            if (parent) Rec(parent).flags |= ElementPos::kErrorInside;
        }
    }
    // The end of the text closes everything still open, up to the document.
    if (!stack.empty())
        CloseUnended(stack.data(), 0, stack.size(), static_cast<int32_t>(m_strDoc.size()));
    Rec(0).length = static_cast<int32_t>(m_strDoc.size());
    if (!first) {
        AddReportEntry(&m_strResult, "no_root_element", std::nullopt, 0);
    } else if (Rec(first).next) {
        AddReportEntry(&m_strResult, "root_has_sibling", std::nullopt, 0);
    }
    ResetCursor();
    TouchRoomForEdits();
    return IsWellFormed();
}

void MarkupDoc::TouchRoomForEdits() {
    constexpr int32_t kRecords = 128;     // 4 KB of records
    constexpr std::size_t kBytes = 8192;  // two pages of text
    // Writes the first 128 records past the free one and up to 8,192 bytes of the text's spare
    // capacity. This memory is then written once here, ahead of any edit.
    const int32_t last = std::min(m_iPosFree + kRecords, static_cast<int32_t>(m_index.Capacity()));
    for (int32_t i = m_iPosFree; i < last; ++i) Rec(i) = ElementPos{};
    const std::size_t size = m_strDoc.size();
    m_strDoc.resize(size + std::min(kBytes, m_strDoc.capacity() - size));
    m_strDoc.resize(size);  // keeps its capacity
}

bool MarkupDoc::IsWellFormed() const {
    // While writing a file the document always counts as well formed. While reading, only the flag
    // counts, and an empty index passes.
    if (m_nDocFlags & DocWritingFile) return true;
    if (m_nDocFlags & DocReadingFile)
        return m_index.Capacity() == 0 || !(Rec(0).flags & ElementPos::kNotWellFormed);
    if (m_index.Capacity() == 0 || (Rec(0).flags & ElementPos::kNotWellFormed)) return false;
    const int32_t root = Rec(0).child;
    // Otherwise exactly one root is needed: a first child of the document with no sibling.
    return root && !Rec(root).next;
}

std::string_view MarkupDoc::TagName(int32_t i) const {
    const int32_t start = Rec(i).start + 1;
    // The name is the token right after the '<' of the start tag.
    return std::string_view(m_strDoc.data() + start,
                            MarkupScanner::NameTokenEnd(m_strDoc.c_str(), start) - start);
}

bool MarkupDoc::FindElement(std::string_view name) {
    if ((m_nDocFlags & DocWritingFile) || m_index.Capacity() == 0) return false;
    if (!name.empty() && name[0] == '/') return false;  // absolute and anywhere paths
    // Searches on from the current element's next sibling. With no current element, it starts at
    // the parent's first child. Only siblings are searched, never deeper.
    int32_t candidate = m_iPos ? Rec(m_iPos).next : Rec(m_iPosParent).child;
    const char* s = m_strDoc.c_str();
    if (name.empty()) {
        // any element
    } else if (!(m_nDocFlags & DocIgnoreCase) && MarkupScanner::IsPlainName(name)) {
        // The usual case: compare bytes without cutting the token out first.
        while (candidate && !MarkupScanner::PlainNameAt(s, Rec(candidate).start + 1, name))
            candidate = Rec(candidate).next;
        // Primes the attribute cache for the found element. A following GetAttribute then reads on
        // from the end of the name instead of scanning the name again.
        if (candidate) {
            // Where the name ends is known now: its attributes are read from there.
            const ElementPos& e = Rec(candidate);
            const auto nameEnd = e.start + 1 + static_cast<int32_t>(name.size());
            if (MarkupScanner::EndsAttributeName(s[nameEnd])) {
                m_attributes.element = candidate;
                m_attributes.count = 0;
                m_attributes.reader.ResetAfterName(s, nameEnd, e.start + e.StartTagLength());
            }
        }
    } else {
        for (; candidate; candidate = Rec(candidate).next) {
            const int32_t start = Rec(candidate).start + 1;
            if (MarkupScanner::TokenEquals(s, start, MarkupScanner::NameTokenEnd(s, start), name,
                                           m_nDocFlags))
                break;
        }
    }
    if (!candidate) return false;
    m_iPos = candidate;
    m_iPosParent = Rec(candidate).parent;
    // A found element has no child chosen, so IntoElement after it enters with no current element.
    m_iPosChild = 0;
    m_nNodeOffset = m_nNodeLength = 0;
    m_nNodeType = kElementNode;
    return true;
}

bool MarkupDoc::IntoElement() {
    // Example: after FindElement("a"), IntoElement makes a the parent and returns false, since no
    // child is chosen. A FindElement("b") then searches a's children from the first.
    if (!m_iPos || m_nNodeType != kElementNode) return false;
    m_iPosParent = m_iPos;
    m_iPos = m_iPosChild;
    m_iPosChild = 0;
    m_nNodeOffset = m_nNodeLength = 0;
    m_nNodeType = m_iPos ? kElementNode : 0;
    return m_iPos != 0;
}

[[gnu::always_inline]] inline const MarkupAttribute* MarkupDoc::LookUpAttribute(
    std::string_view name) const {
    // The cache belongs to one element. Moving to another element drops the attributes read so far
    // and starts reading at the tag name.
    AttributeCache& cache = m_attributes;
    const char* s = m_strDoc.c_str();
    if (cache.element != m_iPos) {
        const ElementPos& e = Rec(m_iPos);
        cache.element = m_iPos;
        cache.count = 0;
        cache.reader.Reset(s, e.start + 1, e.start + e.StartTagLength());
    }
    const bool ignoreCase = (m_nDocFlags & DocIgnoreCase) != 0;
    auto matches = [&](const MarkupAttribute& a) {
        if (ignoreCase) {
            return MarkupScanner::TokenEquals(s, a.nameInnerStart, a.nameInnerEnd, name,
                                              m_nDocFlags);
        }
        // The token rule without folding, inline: this runs for every attribute read. Mostly
        // the lengths differ or the first bytes do.
        const auto length = static_cast<std::size_t>(a.nameInnerEnd - a.nameInnerStart);
        const char* token = s + a.nameInnerStart;
        if (length == 0) return false;
        // Example: token "id" matches the name "id[1]", as the name goes on with '['.
        if (length != name.size()) {
            // A token shorter than the name equals it when the name goes on with one of " =/[]".
            if (length > name.size()) return false;
            const char next = name[length];
            if (next != ' ' && next != '=' && next != '/' && next != '[' && next != ']')
                return false;
        }
        if (token[0] != name[0]) return false;
        for (std::size_t i = 1; i < length; ++i) {
            if (token[i] != name[i]) return false;
        }
        return true;
    };
    // The first attribute of a name wins, so the list is searched in tag order.
    for (int i = 0; i < cache.count; ++i) {
        if (matches(cache.list[i])) return &cache.list[i];
    }
    // At most kSize attributes are kept. They are read only as far as needed, so a hit early in
    // the tag never reads the rest.
    while (cache.count < AttributeCache::kSize) {
        MarkupAttribute& a = cache.list[cache.count];
        if (!cache.reader.Next(a)) return nullptr;
        ++cache.count;
        if (matches(a)) return &a;
    }
    return LookUpBeyondCache(name);
}

// More attributes than the cache holds: the rest is read again on every call. Kept out of
// line, so the hot lookup above holds one copy of the inline attribute reading.
[[gnu::noinline]] const MarkupAttribute* MarkupDoc::LookUpBeyondCache(std::string_view name) const {
    AttributeCache& cache = m_attributes;
    const char* s = m_strDoc.c_str();
    // Reads a copy of the reader, so the cached position stays after the last cached attribute.
    // The result sits in cache.beyond and is overwritten by the next lookup beyond the cache.
    MarkupAttributeReader rest = cache.reader;
    while (rest.Next(cache.beyond)) {
        const MarkupAttribute& a = cache.beyond;
        if (MarkupScanner::TokenEquals(s, a.nameInnerStart, a.nameInnerEnd, name, m_nDocFlags))
            return &a;
    }
    return nullptr;
}

std::string MarkupDoc::GetAttribute(std::string_view name) const {
    if (!m_iPos || m_nNodeType != kElementNode) return {};
    const MarkupAttribute* a = LookUpAttribute(name);
    if (!a || !a->hasValue) return {};
    // A value with no '&' is copied as it stands.
    if (a->valueAmp < 0)
        return std::string(m_strDoc.data() + a->valueStart,
                           static_cast<std::size_t>(a->valueEnd - a->valueStart));
    // Only the part from the first '&' to the last one is unescaped. Both offsets are given from
    // the start of the value.
    const int32_t last = std::min(a->valueAmpLast, a->valueEnd - 1);
    return MarkupEscape::UnescapeText(
        std::string_view(m_strDoc).substr(a->valueStart, a->valueEnd - a->valueStart),
        static_cast<std::size_t>(a->valueAmp - a->valueStart),
        static_cast<std::size_t>(last + 1 - a->valueStart));
}

bool MarkupDoc::FitsAfterSplice(std::size_t removed, std::size_t inserted) const {
    // Holds because removed never exceeds the current size.
    return m_strDoc.size() - removed + inserted <= kMaxDocLength;
}

void MarkupDoc::Splice(int32_t offset, int32_t removed, std::string_view inserted) {
    const std::size_t length =
        m_strDoc.size() - static_cast<std::size_t>(removed) + inserted.size();
    // Grows by half plus 128 when needed. Example: a text reaching 10,000 bytes reserves 15,128,
    // so a run of inserts does not reallocate each time.
    if (length > m_strDoc.capacity()) m_strDoc.reserve(length + length / 2 + 128);
    m_strDoc.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(removed), inserted);
    // Cached attribute offsets are stale after any change to the text.
    ForgetAttributes();
    Rec(0).length = static_cast<int32_t>(m_strDoc.size());
}

void MarkupDoc::ShiftSubtree(int32_t root, int32_t diff) {
    int32_t x = root;
    while (true) {
        // Only start moves: the subtree moved as a whole, so lengths stay. The walk goes in
        // document order through child, next and parent links, with no stack.
        Rec(x).start += diff;
        if (Rec(x).child) {
            x = Rec(x).child;
            continue;
        }
        while (x != root && !Rec(x).next) x = Rec(x).parent;
        if (x == root) return;
        x = Rec(x).next;
    }
}

// After an edit at element i: everything after i in document order moves by diff, and every
// element enclosing i grows by it.
void MarkupDoc::ShiftFollowing(int32_t i, int32_t diff) {
    // Element i itself is not changed here; the caller adjusts it. Record 0 is skipped, as Splice
    // sets its length.
    for (int32_t a = i; a; a = Rec(a).parent) {
        for (int32_t sib = Rec(a).next; sib; sib = Rec(sib).next) ShiftSubtree(sib, diff);
        const int32_t parent = Rec(a).parent;
        // Example: a change of +5 inside b in <a><b/><c/></a> shifts c by 5 and makes a 5 longer.
        if (parent) Rec(parent).length += diff;
    }
}

bool MarkupDoc::SetAttribute(std::string_view name, int32_t value) {
    return SetAttribute(name, std::string_view(std::to_string(value)));
}

bool MarkupDoc::SetAttribute(std::string_view name, std::string_view value) {
    if ((m_nDocFlags & DocReadingFile) || !m_iPos || m_nNodeType != kElementNode) return false;
    // A name that is not one token, or a NUL (which would end the text), cannot be written.
    if (!MarkupScanner::IsValidAttributeName(name) || value.find('\0') != std::string_view::npos)
        return false;
    const ElementPos& e = Rec(m_iPos);
    const int32_t tagEnd = e.start + e.StartTagLength();
    MarkupAttribute a;
    const bool found =
        MarkupScanner::FindAttribute(m_strDoc.c_str(), e.start + 1, tagEnd, name, m_nDocFlags, a);
    const std::string escaped = EscapeText(value, EscapeQuotes);
    int32_t offset;
    int32_t removed = 0;
    std::string inserted;
    // A value that is there is replaced with its quotes. A name without a value gets ="..." after
    // the name. An attribute not there is appended after the tag's last token.
    if (found && a.hasValue) {
        offset = a.tokenStart;
        removed = a.tokenEnd - a.tokenStart;
        inserted = "\"" + escaped + "\"";
    } else if (found) {
        offset = a.nameEnd;
        inserted = "=\"" + escaped + "\"";
    } else {
        offset = a.lastTokenEnd;
        inserted.reserve(name.size() + escaped.size() + 4);
        inserted.append(" ").append(name).append("=\"").append(escaped).append("\"");
    }
    if (!FitsAfterSplice(removed, inserted.size())) return false;
    // The tag must scan as it did: same kind, same emptiness, ending where expected.
    const std::string_view text(m_strDoc);
    // Builds the tag as it would read after the change, to be scanned before the text is touched.
    // If the scan differs, nothing is changed.
    std::string tag(text.substr(e.start, offset - e.start));
    tag.append(inserted).append(text.substr(offset + removed, tagEnd - offset - removed));
    MarkupNode before;
    MarkupNode after;
    MarkupScanner::ScanNode(m_strDoc.c_str(), e.start, before, nullptr);
    if (MarkupScanner::ScanNode(tag, 0, after, nullptr) != kNodeElement ||
        after.length != static_cast<int32_t>(tag.size()) ||
        after.emptyElement != before.emptyElement)
        return false;

    const auto diff = static_cast<int32_t>(inserted.size()) - removed;
    Splice(offset, removed, inserted);
    ElementPos& edited = Rec(m_iPos);
    // Example: setting x from "1" to "22" in <a x="1"> replaces 3 bytes with 4. The diff is 1, so
    // both the element and its start tag grow by 1.
    edited.length += diff;
    edited.SetTagLengths(edited.StartTagLength() + diff, edited.EndTagLength());
    // The children lie after the start tag, so they move too.
    for (int32_t c = edited.child; c; c = Rec(c).next) ShiftSubtree(c, diff);
    ShiftFollowing(m_iPos, diff);
    return true;
}

bool MarkupDoc::AddElement(std::string_view name, std::string_view value, int flags) {
    if (m_nDocFlags & DocReadingFile) return false;
    // An unended element cannot hold a value.
    if ((flags & AddNoEnd) && !value.empty()) return false;
    if ((flags & AddAsChild) &&
        (!m_iPos || m_nNodeType != kElementNode || (m_nDocFlags & DocWritingFile)))
        return false;
    // The element must scan back as itself: one name token, no NUL in the value.
    if (!MarkupScanner::IsValidTagName(name) || value.find('\0') != std::string_view::npos)
        return false;

    const auto nameLength = static_cast<int32_t>(name.size());
    std::string element;
    int32_t startTag;
    int32_t endTag = 0;
    if (!value.empty()) {
        element.append("<").append(name).append(">");
        if (flags & AddAsCData) {
            element.append("<![CDATA[");
            std::size_t from = 0;
            // A "]]>" in the value would end the section, so it is split across two sections.
            // Example: "a]]>b" becomes <![CDATA[a]]]]><![CDATA[>b]]>.
            for (std::size_t at; (at = value.find("]]>", from)) != std::string_view::npos;
                 from = at + 3) {
                element.append(value.substr(from, at - from)).append("]]]]><![CDATA[>");
            }
            element.append(value.substr(from)).append("]]>");
        } else {
            element.append(EscapeText(value, flags));
        }
        element.append("</").append(name).append(">");
        // "<name>" is the name plus 2 bytes; "</name>" is the name plus 3.
        startTag = nameLength + 2;
        endTag = nameLength + 3;
    } else if (flags & AddNoEnd) {
        element.append("<").append(name).append(">");
        startTag = nameLength + 2;
    } else {
        element.append("<").append(name).append((flags & AddSpaceSlash) ? " />" : "/>");
        startTag = static_cast<int32_t>(element.size());
    }
    return PlaceElement(name, std::move(element), startTag, endTag, flags);
}

bool MarkupDoc::AddEmptyElement(
    std::string_view name,
    std::initializer_list<std::pair<std::string_view, std::string_view>> attributes) {
    if (m_nDocFlags & DocReadingFile) return false;
    if (!MarkupScanner::IsValidTagName(name)) return false;
    // Sized once for the tag and its line break, unless a value needs escapes.
    std::size_t size = name.size() + 6;
    for (const auto& [attribute, value] : attributes) size += attribute.size() + value.size() + 4;
    std::string element;
    element.reserve(size);
    element.append("<").append(name);
    // Where each value was written, to be found there again by a reading of the tag.
    std::vector<std::pair<int32_t, int32_t>> values;
    values.reserve(attributes.size());
    for (const auto& [attribute, value] : attributes) {
        if (!MarkupScanner::IsValidAttributeName(attribute) ||
            value.find('\0') != std::string_view::npos)
            return false;
        element.append(" ").append(attribute).append("=\"");
        const auto valueStart = static_cast<int32_t>(element.size());
        MarkupEscape::AppendEscaped(element, value, EscapeQuotes);
        values.emplace_back(valueStart, static_cast<int32_t>(element.size()));
        element.append("\"");
    }
    element.append("/>");
    // The tag must read back as written: one empty element of exactly this text, each value
    // where it was put (a value cut after a lead byte would swallow its closing quote).
    MarkupNode node;
    if (MarkupScanner::ScanNode(element, 0, node, nullptr) != kNodeElement ||
        node.length != static_cast<int32_t>(element.size()) || !node.emptyElement)
        return false;
    MarkupAttributeReader reader(element.c_str(), 1, static_cast<int32_t>(element.size()));
    MarkupAttribute read;
    for (const auto& [start, end] : values) {
        // Every value must be read back at the same offsets. When one is not, nothing is added.
        if (!reader.Next(read) || !read.hasValue || read.valueStart != start ||
            read.valueEnd != end)
            return false;
    }
    // An extra attribute read back means the tag does not read as written.
    if (reader.Next(read)) return false;
    const auto startTag = static_cast<int32_t>(element.size());
    return PlaceElement(name, std::move(element), startTag, 0, 0);
}

bool MarkupDoc::PlaceElement(std::string_view name, std::string element, int32_t startTag,
                             int32_t endTag, int flags) {
    // The line break follows the element but is not part of its length.
    const bool lines = !(flags & AddNoLines);
    const auto nameLength = static_cast<int32_t>(name.size());
    const auto elementLength = static_cast<int32_t>(element.size());
    if (lines) element.append(kLineBreak);
    if (startTag > static_cast<int32_t>(ElementPos::kStartTagMax) ||
        endTag > static_cast<int32_t>(ElementPos::kEndTagMax))
        return false;

    // With AddAsChild, the new element goes beside the chosen child, or into the current element
    // when no child is chosen. Otherwise it goes beside the current element, or into the current
    // parent.
    const int32_t ref = (flags & AddAsChild) ? m_iPosChild : m_iPos;
    const int32_t parent = ref ? Rec(ref).parent : ((flags & AddAsChild) ? m_iPos : m_iPosParent);
    const char* s = m_strDoc.c_str();
    enum class ParentChange { None, WasEmpty, WasUnended } change = ParentChange::None;
    int32_t offset;
    int32_t removed = 0;
    int32_t newStart;
    std::string inserted;
    auto skipWhiteBeforeTag = [&](int32_t at) {
        int32_t q = at;
        while (IsWhite(s[q])) ++q;
        return s[q] == '<' ? q : at;
    };
    std::string parentName;  // only when the parent's tags are rewritten
    const ElementPos* p = parent ? &Rec(parent) : nullptr;
    if (ref) {
        const ElementPos& r = Rec(ref);
        // After the reference, whitespace up to a following tag is skipped, so the new element
        // comes right before that tag.
        offset = (flags & AddBefore) ? r.start : skipWhiteBeforeTag(r.End());
        inserted = std::move(element);
        newStart = offset;
    } else if (p && ((p->flags & ElementPos::kNoEnd) || p->StartTagLength() == p->length)) {
        // Rewrite the parent around the new element: `<p/>` or an unended `<p>` gets its end tag.
        change =
            (p->flags & ElementPos::kNoEnd) ? ParentChange::WasUnended : ParentChange::WasEmpty;
        parentName = TagName(parent);
        if (change == ParentChange::WasEmpty) {
            // Example: <p/> at offset 0 drops the '/' at offset 2 and inserts ">", the line break,
            // the element and "</p". The old '>' closes the end tag, giving <p>, the element and
            // </p>.
            if (p->EndTagLength() != 0 || s[p->End() - 2] != '/') return false;
            offset = p->End() - 2;
            removed = 1;
        } else {
            // An unended <p> has its length equal to its start tag, so End()-1 is its '>'. The
            // insert goes before it, and that '>' then closes the new end tag.
            offset = p->End() - 1;
        }
        if (nameLength > static_cast<int32_t>(ElementPos::kEndTagMax) - 3 ||
            static_cast<int32_t>(parentName.size()) >
                static_cast<int32_t>(ElementPos::kEndTagMax) - 3)
            return false;
        inserted.push_back('>');  // (an assignment trips a false -Wrestrict of GCC 12)
        if (lines) inserted.append(kLineBreak);
        newStart = offset + static_cast<int32_t>(inserted.size());
        inserted.append(element).append("</").append(parentName);
    } else if (p && p->StartTagLength() + p->EndTagLength() == p->length) {
        offset = p->start + p->StartTagLength();
        if (lines) inserted = kLineBreak;
        newStart = offset + static_cast<int32_t>(inserted.size());
        inserted.append(element);
    } else if (p) {
        // Into a parent with content, AddBefore goes to the first tag after the start tag,
        // skipping whitespace. Otherwise the element goes just before the end tag.
        offset = (flags & AddBefore) ? skipWhiteBeforeTag(p->start + p->StartTagLength())
                                     : p->End() - p->EndTagLength();
        inserted = std::move(element);
        newStart = offset;
    } else {
        // At document level the element goes to the start or the end of the text.
        offset = (flags & AddBefore) ? 0 : static_cast<int32_t>(m_strDoc.size());
        inserted = std::move(element);
        newStart = offset;
    }
    if (!FitsAfterSplice(removed, inserted.size())) return false;

    // The record is made only after every check has passed, so a refused add leaves the index as
    // it was.
    const int32_t n = NewRecord();
    {
        ElementPos& e = Rec(n);
        e.start = newStart;
        e.length = elementLength;
        e.SetTagLengths(startTag, endTag);
        e.SetLevel(parent ? Rec(parent).Level() + 1 : 0);
        if (flags & AddNoEnd) e.flags |= ElementPos::kNoEnd;
    }
    if (ref && !(flags & AddBefore)) {
        LinkAfter(ref, n);
    } else if (ref) {
        LinkBefore(ref, n);
    } else if (flags & AddBefore) {
        LinkFirstChild(parent, n);
    } else {
        LinkLastChild(parent, n);
    }
    // Linking comes first, so ShiftFollowing moves the new element's later siblings and grows
    // every enclosing element. newStart already lies in the text after the splice.
    const auto diff = static_cast<int32_t>(inserted.size()) - removed;
    Splice(offset, removed, inserted);
    ShiftFollowing(n, diff);
    if (change != ParentChange::None) {
        ElementPos& pe = Rec(parent);
        const int32_t startLength =
            pe.StartTagLength() - (change == ParentChange::WasEmpty ? 1 : 0);
        pe.SetTagLengths(startLength, static_cast<int32_t>(parentName.size()) + 3);
        pe.flags &= ~ElementPos::kNoEnd;
    }

    m_nNodeOffset = m_nNodeLength = 0;
    if (flags & AddAsChild) {
        m_iPosChild = n;
    } else {
        m_iPos = n;
        m_iPosChild = 0;
        m_nNodeType = kElementNode;
    }
    return true;
}

bool MarkupDoc::RemoveElement() {
    if ((m_nDocFlags & (DocReadingFile | DocWritingFile)) || !m_iPos || m_nNodeType != kElementNode)
        return false;
    const int32_t i = m_iPos;
    // A copy, since the links in the record are read after the text and the tree change.
    const ElementPos e = Rec(i);
    // The whitespace after the element goes with it when a tag or the end follows.
    int32_t end = e.End();
    int32_t q = end;
    const char* s = m_strDoc.c_str();
    const auto size = static_cast<int32_t>(m_strDoc.size());
    while (q < size && IsWhite(s[q])) ++q;
    // Whitespace after the element is removed only up to a following tag or the end of the text.
    // Text that is not whitespace stays.
    if (q == size || s[q] == '<') end = q;
    const int32_t removed = end - e.start;
    Splice(e.start, removed, {});
    // Runs while the element is still linked, so its later siblings move and its ancestors shrink.
    ShiftFollowing(i, -removed);

    ElementPos& p = Rec(e.parent);
    int32_t result;
    if (e.flags & ElementPos::kFirstChild) {
        p.child = e.next;
        if (e.next) {
            ElementPos& next = Rec(e.next);
            next.prev = e.prev;
            next.flags |= ElementPos::kFirstChild;
        }
        // With the first child gone there is no current element. A following FindElement then
        // starts at the parent's new first child, the one that followed.
        result = 0;
    } else {
        Rec(e.prev).next = e.next;
        if (e.next) {
            Rec(e.next).prev = e.prev;
        } else {
            Rec(p.child).prev = e.prev;
        }
        // The previous sibling becomes current, so FindElement goes on with the element that
        // followed the removed one.
        result = e.prev;
    }

    // Release the element and its descendants onto the freed list.
    std::vector<int32_t> released;
    // Collects the subtree before any next field is changed. Releasing reuses next to chain the
    // freed list, which would break the walk.
    for (int32_t x = i;;) {
        released.push_back(x);
        if (Rec(x).child) {
            x = Rec(x).child;
            continue;
        }
        while (x != i && !Rec(x).next) x = Rec(x).parent;
        if (x == i) break;
        x = Rec(x).next;
    }
    for (int32_t x : released) {
        ElementPos& r = Rec(x);
        r.flags |= ElementPos::kReleased;
        r.next = m_iPosDeleted;
        m_iPosDeleted = x;
    }

    m_iPos = result;
    m_iPosChild = 0;
    m_nNodeOffset = m_nNodeLength = 0;
    m_nNodeType = result ? kElementNode : 0;
    return true;
}

void MarkupDoc::AddReportEntry(std::string* report, std::string_view entry,
                               std::optional<std::string_view> value, int flags, int32_t number,
                               int32_t number2) {
    // Once the report is past kReportCap, entries are dropped.
    if (report == nullptr || report->size() > kReportCap) return;
    // The report is itself markup, parsed here. An entry is added as an element at document level.
    MarkupDoc doc(*report);
    // With kReportUpdate, the first document-level element of that name is reused. Otherwise, or
    // when there is none, a new one is appended.
    if (!((flags & kReportUpdate) && doc.FindElement(entry)) &&
        !doc.AddElement(entry, {}, AddNoLines))
        return;
    if (value) {
        const char* attr = (flags & kReportType)       ? "type"
                           : (flags & kReportEncoding) ? "encoding"
                           : (flags & kReportMsg)      ? "msg"
                                                       : "tagname";
        doc.SetAttribute(attr, CutToEscaped(*value, kReportValueMax));
    }
    // Only one of n, count and length is written, in that order of precedence. With none of them,
    // the number is written as offset unless it is -1.
    if (flags & kReportN) {
        doc.SetAttribute("n", number);
    } else if (flags & kReportCount) {
        doc.SetAttribute("count", number);
    } else if (flags & kReportLength) {
        doc.SetAttribute("length", number);
    } else if (number != -1) {
        doc.SetAttribute("offset", number);
    }
    if (number2 != -1) doc.SetAttribute("offset2", number2);
    *report = doc.GetDoc();
}

}  // namespace sorvane
