// SPDX-License-Identifier: GPL-3.0-or-later
// Test-only check that a MarkupDoc's index agrees with its text: every reachable record
// spans a start tag (and end tag) that scan as what the record says, the tree links are
// consistent, children lie inside their parents in order, and released records are out of
// reach. Returns "" when all holds, else a description of the first breach.
#pragma once

#include <string>
#include <vector>

#include "profile/MarkupDoc.h"

namespace sorvane::test {

inline std::string CheckMarkupInvariant(const MarkupDoc& doc) {
    const ElementIndex& index = doc.Index();
    const std::string& text = doc.GetDoc();
    // Sizes and sums below are kept in 64 bits, so a `start` plus `length` from a corrupt record
    // cannot wrap an int32 and slip past the bound checks.
    const auto size = static_cast<int64_t>(text.size());
    const int32_t nextFree = doc.NextFreeIndex();
    if (index.Capacity() <= 0) return "no capacity";
    // Record 0 always exists for the document itself, so the first record that can be handed out
    // is 1. Every valid link must therefore fall in [1, nextFree).
    if (nextFree < 1 || nextFree > index.Capacity()) return "next free out of range";
    // Record 0 spans the whole text, from offset 0 to the text's size.
    if (index[0].length != size) return "record 0 length differs from the text length";

    auto where = [](int32_t i, const char* what) {
        return "record " + std::to_string(i) + ": " + what;
    };
    // `seen` marks every record reached from record 0. The freed-list and cursor checks after the
    // walk rely on it. The walk uses an explicit stack instead of recursion, so deep nesting
    // cannot overflow the call stack.
    std::vector<char> seen(static_cast<std::size_t>(nextFree), 0);
    std::vector<int32_t> todo{0};
    while (!todo.empty()) {
        const int32_t p = todo.back();
        todo.pop_back();
        const ElementPos& parent = index[p];
        // Children must lie between the parent's tags (the whole text at document level).
        int64_t lower = p ? parent.start + parent.StartTagLength() : 0;
        const int64_t upper =
            p ? int64_t{parent.start} + parent.length - parent.EndTagLength() : size;
        const int32_t first = parent.child;
        int32_t prev = 0;
        int32_t count = 0;
        for (int32_t c = first; c; prev = c, c = index[c].next) {
            if (c < 1 || c >= nextFree) return where(p, "child link out of range");
            // Because `seen` is set on first visit, a child met again is caught here. The count
            // limit also bounds the walk at nextFree steps.
            if (seen[c]) return where(c, "reached twice");
            seen[c] = 1;
            if (++count > nextFree) return where(p, "sibling cycle");
            const ElementPos& e = index[c];
            if (e.flags & ElementPos::kReleased) return where(c, "released but reachable");
            if (e.parent != p) return where(c, "parent link wrong");
            const bool isFirst = c == first;
            // The first-child flag must be set on the first child and on no later sibling.
            if (((e.flags & ElementPos::kFirstChild) != 0) != isFirst)
                return where(c, "first-child flag wrong");
            // The first child's `prev` is skipped here because it holds the last sibling; the
            // check after the loop covers it.
            if (!isFirst && e.prev != prev) return where(c, "previous link wrong");
            if (e.start < lower) return where(c, "starts before its parent's content or sibling");
            if (e.length <= 0 || int64_t{e.start} + e.length > upper)
                return where(c, "ends outside its parent");
            lower = int64_t{e.start} + e.length;

            MarkupNode tag;
            // The tag is re-scanned from the text, so the record's start-tag length and the name
            // used for the end-tag match both come from the bytes themselves.
            if (MarkupScanner::ScanNode(text.c_str(), e.start, tag, nullptr) != kNodeElement)
                return where(c, "start does not scan as an element tag");
            if (tag.length != e.StartTagLength()) return where(c, "start-tag length wrong");
            const std::string name = text.substr(tag.nameStart, tag.nameLength);
            // Three shapes are allowed: a self-closed tag filling the record, an element flagged
            // as having no end and so spanning only its start tag, or a start tag with a matching
            // end tag at the end of the span.
            if (tag.emptyElement) {
                if (e.length != tag.length || e.EndTagLength() != 0 ||
                    (e.flags & ElementPos::kNoEnd))
                    return where(c, "empty-element tag recorded as more");
            } else if (e.flags & ElementPos::kNoEnd) {
                if (e.length != tag.length || e.EndTagLength() != 0)
                    return where(c, "unended element longer than its start tag");
            } else {
                // The end tag sits at the tail of the span. Example: start 20, length 30, end tag
                // 6 gives endStart 44.
                const int32_t endStart = e.start + e.length - e.EndTagLength();
                MarkupNode end;
                if (e.EndTagLength() == 0 ||
                    MarkupScanner::ScanNode(text.c_str(), endStart, end, nullptr) != kNodeEndTag ||
                    end.length != e.EndTagLength() ||
                    !MarkupScanner::NamesEqual(text.substr(end.nameStart, end.nameLength), name,
                                               doc.GetDocFlags()))
                    return where(c, "end tag does not match");
                // An end tag that begins inside its own start tag would make the two overlap.
                if (endStart < e.start + e.StartTagLength()) return where(c, "tags overlap");
            }
            // A record is pushed only once it has passed, so its children are later bounded by
            // checked offsets.
            todo.push_back(c);
        }
        // After the loop, `prev` is the last child, and the first child's `prev` must name it.
        if (first && index[first].prev != prev)
            return where(p, "first child's previous is not the last");
    }
    // Released records: on the freed list, never reachable.
    int32_t count = 0;
    // Freed records are chained through `next` starting at FreedListHead, with the same range and
    // cycle bounds as sibling lists.
    for (int32_t r = doc.FreedListHead(); r; r = index[r].next) {
        if (r < 1 || r >= nextFree) return where(r, "freed link out of range");
        if (++count > nextFree) return "freed list cycle";
        if (!(index[r].flags & ElementPos::kReleased))
            return where(r, "on freed list, not released");
        if (seen[r]) return where(r, "on freed list and reachable");
    }
    // The cursor stands on reachable records.
    auto reachable = [&](int32_t i) { return i == 0 || (i < nextFree && seen[i]); };
    if (!reachable(doc.ParentPosition()) || !reachable(doc.MainPosition()) ||
        !reachable(doc.ChildPosition()))
        return "cursor on an unreachable record";
    // The three cursor positions are nested: a nonzero main position must be a child of the parent
    // position, and a nonzero child position a child of the main position.
    if (doc.MainPosition() && index[doc.MainPosition()].parent != doc.ParentPosition())
        return "main position is not a child of the parent position";
    if (doc.ChildPosition() && index[doc.ChildPosition()].parent != doc.MainPosition())
        return "child position is not a child of the main position";
    return {};
}

}  // namespace sorvane::test
