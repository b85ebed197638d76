// SPDX-License-Identifier: GPL-3.0-or-later
// One XML document held as its whole GBK text plus an index of where each element lies.
// There is no node tree: a cursor walks the index, reads cut substrings out of the text, and
// every edit splices the text in place and patches the index so the two always agree.
// Malformed text never stops a parse; what went wrong is written to the result report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "profile/ElementIndex.h"
#include "profile/MarkupEscape.h"
#include "profile/MarkupScanner.h"

namespace sorvane {

class MarkupDoc {
public:
    // Document flags.
    static constexpr uint32_t DocUtf16LeFile = 0x1;
    static constexpr uint32_t DocUtf8Preamble = 0x4;
    static constexpr uint32_t DocIgnoreCase = 0x8;
    static constexpr uint32_t DocReadingFile = 0x10;
    static constexpr uint32_t DocWritingFile = 0x20;
    static constexpr uint32_t DocUtf16BeFile = 0x80;

    // AddElement flags (the escape flags may be combined with them for the value).
    static constexpr int AddAsCData = 0x1;
    static constexpr int AddNoLines = 0x2;
    static constexpr int AddSpaceSlash = 0x4;
    static constexpr int AddNoEnd = 0x10;
    static constexpr int AddBefore = 0x2000;
    static constexpr int AddAsChild = 0x4000;
    static constexpr int EscapeQuotes = MarkupEscape::kEscapeQuotes;
    static constexpr int EscapeKeepRefs = MarkupEscape::kEscapeKeepRefs;

    // AddReportEntry flags: which attribute the value and the number go to.
    static constexpr int kReportCount = 0x1;     // number as `count`
    static constexpr int kReportType = 0x2;      // value as `type`
    static constexpr int kReportN = 0x4;         // number as `n`
    static constexpr int kReportEncoding = 0x8;  // value as `encoding`
    static constexpr int kReportLength = 0x10;   // number as `length`
    static constexpr int kReportUpdate = 0x20;   // update the first entry of that name
    static constexpr int kReportMsg = 0x40;      // value as `msg`
    // Otherwise the value goes to `tagname` and the number (unless -1) to `offset`.
    static constexpr std::size_t kReportCap = 999;
    // Escaped bytes of the text one entry carries: a tag name as long as the document must
    // not make the report as long. Longer texts are cut at a character boundary.
    static constexpr std::size_t kReportValueMax = 100;

    // Offsets are 32-bit: a longer text is refused.
    static constexpr std::size_t kMaxDocLength = 0x7FFFFFF0;

    MarkupDoc();
    explicit MarkupDoc(std::string_view text);
    MarkupDoc(const MarkupDoc&) = delete;
    MarkupDoc& operator=(const MarkupDoc&) = delete;

    // Replaces the text and rebuilds the index; the report starts afresh. Null empties the
    // document and releases the index storage. Returns IsWellFormed().
    bool SetDoc(const char* text);
    bool SetDoc(std::string_view text);
    bool SetDoc(const std::string& text) { return SetDoc(std::string_view(text)); }

    // The document's file operations (text file layer, MarkupDocFile.cpp).
    bool Load(const std::string& path);
    bool Save(const std::string& path);

    bool IsWellFormed() const;
    const std::string& GetResult() const { return m_strResult; }
    const std::string& GetDoc() const { return m_strDoc; }
    uint32_t GetDocFlags() const { return m_nDocFlags; }
    void SetDocFlags(uint32_t flags) { m_nDocFlags = flags; }

    // Cursor. ResetPos goes back to the document level before the root, as after a parse.
    void ResetPos() { ResetCursor(); }
    // FindElement moves to the next sibling named `name` (any name when empty).
    bool FindElement(std::string_view name = {});
    bool IntoElement();
    // Attribute of the current element, decoded; "" when it or the element is missing.
    std::string GetAttribute(std::string_view name) const;
    bool SetAttribute(std::string_view name, std::string_view value);
    bool SetAttribute(std::string_view name, const char* value) {
        return SetAttribute(name, std::string_view(value ? value : ""));
    }
    bool SetAttribute(std::string_view name, int32_t value);
    // Adds an element after the current one (see the flags); empty value = empty element.
    bool AddElement(std::string_view name, std::string_view value = {}, int flags = 0);
    // Adds an empty element with these attributes after the current one, in one edit: what
    // AddElement and one SetAttribute per attribute do, without rewriting the tag each time.
    // False, and nothing added, when a name or a value cannot be written.
    bool AddEmptyElement(
        std::string_view name,
        std::initializer_list<std::pair<std::string_view, std::string_view>> attributes);
    // Removes the current element with its children; the cursor goes to the previous sibling.
    bool RemoveElement();

    static std::string EscapeText(std::string_view text, int flags) {
        return MarkupEscape::EscapeText(text, flags);
    }
    static std::string UnescapeText(std::string_view text) {
        return MarkupEscape::UnescapeText(text);
    }

    // Appends one entry to a result report (null report: nothing). Entries are dropped once
    // the report is longer than kReportCap bytes; the text of one is cut to kReportValueMax.
    static void AddReportEntry(std::string* report, std::string_view entry,
                               std::optional<std::string_view> value, int flags,
                               int32_t number = -1, int32_t number2 = -1);

    // Read-only views of the cursor and the index, for tests and tools.
    int32_t ParentPosition() const { return m_iPosParent; }
    int32_t MainPosition() const { return m_iPos; }
    int32_t ChildPosition() const { return m_iPosChild; }
    int32_t NodeType() const { return m_nNodeType; }
    int32_t NextFreeIndex() const { return m_iPosFree; }
    int32_t FreedListHead() const { return m_iPosDeleted; }
    const ElementIndex& Index() const { return m_index; }
    // Bytes held for the parsed document: text capacity plus index.
    std::size_t MemoryBytes() const { return m_strDoc.capacity() + m_index.MemoryBytes(); }

private:
    ElementPos& Rec(int32_t i) { return m_index[i]; }
    const ElementPos& Rec(int32_t i) const { return m_index[i]; }

    bool Parse();
    // Puts a built element (`startTag`, `endTag`: its tag lengths) where AddElement's flags say.
    bool PlaceElement(std::string_view name, std::string element, int32_t startTag, int32_t endTag,
                      int flags);
    // The first edit after a load writes a new record and moves the text's end into room that
    // was reserved but never touched: its pages are faulted in here, where the load touches
    // memory anyway, and not by the edit, whose own cost they would exceed many times over.
    void TouchRoomForEdits();
    void ResetCursor();
    int32_t NewRecord();
    void LinkLastChild(int32_t parent, int32_t i);
    void LinkFirstChild(int32_t parent, int32_t i);
    void LinkAfter(int32_t ref, int32_t i);
    void LinkBefore(int32_t ref, int32_t i);
    // Closes open elements stack[from..] that have no end tag (see Parse).
    struct OpenElement;
    void CloseUnended(OpenElement* stack, std::size_t from, std::size_t count, int32_t offset2);

    std::string_view TagName(int32_t i) const;
    // The first attribute `name` of the main element, or null; valid until the next call.
    const MarkupAttribute* LookUpAttribute(std::string_view name) const;
    const MarkupAttribute* LookUpBeyondCache(std::string_view name) const;
    void ForgetAttributes() const { m_attributes.element = 0; }
    bool FitsAfterSplice(std::size_t removed, std::size_t inserted) const;
    void Splice(int32_t offset, int32_t removed, std::string_view inserted);
    void ShiftSubtree(int32_t root, int32_t diff);
    void ShiftFollowing(int32_t i, int32_t diff);

    std::string m_strDoc;
    std::string m_strResult;
    int32_t m_iPosParent = 0;
    int32_t m_iPos = 0;
    int32_t m_iPosChild = 0;
    int32_t m_iPosFree = 1;
    int32_t m_iPosDeleted = 0;
    int32_t m_nNodeType = 0;
    int32_t m_nNodeOffset = 0;
    int32_t m_nNodeLength = 0;
    uint32_t m_nDocFlags = 0;
    ElementIndex m_index;

    // The attributes of the main element read so far, so that reading several of them reads
    // its tag once. Offsets into the text: forgotten on every parse and every splice.
    struct AttributeCache {
        static constexpr int kSize = 8;
        int32_t element = 0;  // 0 = nothing cached
        int count = 0;
        MarkupAttributeReader reader;  // goes on after list[count - 1]
        MarkupAttribute list[kSize];
        MarkupAttribute beyond;  // one found past the first kSize
    };
    mutable AttributeCache m_attributes;
};

}  // namespace sorvane
