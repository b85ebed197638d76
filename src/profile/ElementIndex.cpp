// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ElementIndex.h"

#include <algorithm>
#include <cstring>

namespace sorvane {

void ElementIndex::Reserve(int records) {
    // Asking for no more than the current capacity changes nothing, so capacity never shrinks.
    if (records <= m_capacity) return;
    const int lastSegment = (records - 1) >> kSegmentBits;
    if (lastSegment >= m_segmentSlots) {
        // The segment table gets about twice the slots needed, so later growth seldom reallocates
        // it. Moving it copies only segment pointers; records never move.
        const int slots = 2 * lastSegment + 4;
        auto table = std::make_unique<std::unique_ptr<ElementPos[]>[]>(slots);
        for (int i = 0; i < m_segmentSlots; ++i) table[i] = std::move(m_segments[i]);
        m_segments = std::move(table);
        m_segmentSlots = slots;
    }
    // The old last segment may be partial: it becomes full or is reallocated bigger.
    const int oldSegments = m_capacity == 0 ? 0 : ((m_capacity - 1) >> kSegmentBits) + 1;
    const int oldLastSize = m_capacity - ((oldSegments - 1) << kSegmentBits);
    int first = oldSegments;
    // Example: growing from 70,000 to 100,000 records. Segment 1 held 4,464 records, so it is
    // reallocated to 34,464 with the old 4,464 copied over. The full segment 0 stays where it is.
    if (oldSegments > 0 && oldLastSize < kSegmentSize) first = oldSegments - 1;
    for (int seg = first; seg <= lastSegment; ++seg) {
        const int size = seg < lastSegment ? kSegmentSize : records - (seg << kSegmentBits);
        // Records are written before they are read, so they need no zeroing here.
        auto fresh = std::make_unique_for_overwrite<ElementPos[]>(size);
        if (seg == oldSegments - 1 && m_segments[seg]) {
            std::memcpy(fresh.get(), m_segments[seg].get(), sizeof(ElementPos) * oldLastSize);
        }
        m_segments[seg] = std::move(fresh);
    }
    m_capacity = records;
}

void ElementIndex::Release() {
    // Dropping the table frees every segment it owns. Any later access needs a Reserve first.
    m_segments.reset();
    m_capacity = 0;
    m_segmentSlots = 0;
}

// Counts the reserved capacity, not the records in use, plus one pointer per slot of the table.
std::size_t ElementIndex::MemoryBytes() const {
    return sizeof(ElementPos) * static_cast<std::size_t>(m_capacity) +
           sizeof(std::unique_ptr<ElementPos[]>) * static_cast<std::size_t>(m_segmentSlots);
}

}  // namespace sorvane
