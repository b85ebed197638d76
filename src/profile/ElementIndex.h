// SPDX-License-Identifier: GPL-3.0-or-later
// The element index of a MarkupDoc: one fixed-size record per element, addressed by a plain
// int. Records live in segments of 65,536 so that growing never moves more than the last,
// partial segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace sorvane {

// Where one element lies in the document text, and its links in the tree.
struct ElementPos {
    // Bits of `flags`.
    static constexpr uint32_t kLevelMask = 0xFFFF;
    static constexpr uint32_t kReleased = 0x20000;
    static constexpr uint32_t kFirstChild = 0x80000;
    static constexpr uint32_t kNoEnd = 0x100000;
    static constexpr uint32_t kErrorInside = 0x200000;
    static constexpr uint32_t kNotWellFormed = 0x800000;  // record 0 only

    static constexpr uint32_t kStartTagMax = 0x3FFFFF;  // 22 bits
    static constexpr uint32_t kEndTagMax = 0x3FF;       // 10 bits

    int32_t start;        // offset of the '<' of the start tag
    int32_t length;       // from start to the end of the end tag (or of the only tag)
    uint32_t tagLengths;  // low 22 bits start tag, high 10 bits end tag
    uint32_t flags;       // low 16 bits nesting level, flag bits above
    int32_t parent;       // 0 = document level
    int32_t child;        // first child, 0 = none
    int32_t next;         // next sibling, 0 = last
    int32_t prev;         // previous sibling; the first child's points at the last child

    int32_t StartTagLength() const { return static_cast<int32_t>(tagLengths & kStartTagMax); }
    int32_t EndTagLength() const { return static_cast<int32_t>(tagLengths >> 22); }
    void SetTagLengths(int32_t startTag, int32_t endTag) {
        tagLengths = (static_cast<uint32_t>(startTag) & kStartTagMax) |
                     (static_cast<uint32_t>(endTag) << 22);
    }
    uint32_t Level() const { return flags & kLevelMask; }
    void SetLevel(uint32_t level) {
        flags = (flags & ~kLevelMask) | (level > kLevelMask ? kLevelMask : level);
    }
    int32_t End() const { return start + length; }
};
static_assert(sizeof(ElementPos) == 32, "eight 32-bit fields");

class ElementIndex {
public:
    static constexpr int kSegmentBits = 16;
    static constexpr int kSegmentSize = 1 << kSegmentBits;
    static constexpr int kSegmentMask = kSegmentSize - 1;

    ElementIndex() = default;
    ElementIndex(const ElementIndex&) = delete;
    ElementIndex& operator=(const ElementIndex&) = delete;

    ElementPos& operator[](int i) { return m_segments[i >> kSegmentBits][i & kSegmentMask]; }
    const ElementPos& operator[](int i) const {
        return m_segments[i >> kSegmentBits][i & kSegmentMask];
    }

    int Capacity() const { return m_capacity; }
    // Makes room for at least `records` records; never shrinks. Contents are kept.
    void Reserve(int records);
    // Grows by half (the rule when the next free record reaches the capacity).
    void GrowByHalf() { Reserve(m_capacity + m_capacity / 2 + (m_capacity < 2 ? 1 : 0)); }
    // Frees every segment: capacity 0.
    void Release();
    // Bytes held by the records and the segment table.
    std::size_t MemoryBytes() const;

private:
    std::unique_ptr<std::unique_ptr<ElementPos[]>[]> m_segments;
    int m_capacity = 0;
    int m_segmentSlots = 0;  // size of the segment pointer array
};

}  // namespace sorvane
