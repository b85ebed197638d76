// SPDX-License-Identifier: GPL-3.0-or-later
// Windows' GBK (code page 936) and Unicode, character by character, for the characters that
// ICU's windows-936-2000 converter turns into each other cleanly. Read from ICU once, so the
// mapping stays ICU's; anything missing here is left to ICU itself.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane {

class GbkTable {
public:
    // Built on first use; safe to call from any thread.
    static const GbkTable& Instance();

    // A byte of 0x80 or above that is a whole character by itself (not a lead byte).
    bool IsSingle(unsigned char byte) const { return byte >= 0x80 && m_single[byte - 0x80] != 0; }

    // Append `gbk` as UTF-8, or return false (with `out` partly appended) as soon as some
    // character is not a clean table entry: a lone lead byte, an unassigned or invalid pair,
    // or an ASCII byte, which the caller copies itself.
    bool GbkToUtf8(std::string_view gbk, std::string& out) const;
    // Append `utf8` as GBK, or return false as `GbkToUtf8` does: anything but well-formed
    // two- and three-byte sequences of characters with a GBK form needs ICU.
    bool Utf8ToGbk(std::string_view utf8, std::string& out) const;

private:
    GbkTable();

    // UTF-16 of one-byte characters 0x80-0xFF and of pairs (lead - 0x80) * 256 + trail;
    // 0 = not clean.
    std::vector<char16_t> m_single;
    std::vector<char16_t> m_double;
    // GBK of each BMP code point: a byte below 0x100, a pair as lead * 256 + trail; 0 = none.
    std::vector<uint16_t> m_encode;
};

}  // namespace sorvane
