// SPDX-License-Identifier: GPL-3.0-or-later
// One conversion between two encodings named as documents name them (empty = the system code
// page, GBK). Built on CodePageConverter, the program's one converter.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

class TextConverter {
public:
    TextConverter(std::string_view fromEncoding, std::string_view toEncoding);

    // Whether text in `a` must be converted to become `b`. An unknown name, or a code page
    // this build cannot convert, counts as the same: its bytes are taken as they are.
    static bool EncodingsDiffer(std::string_view a, std::string_view b);

    // Bytes in the source encoding to bytes in the target encoding.
    bool Convert(std::string_view in, std::string& out);
    // UTF-16 units to bytes in the target encoding.
    bool ConvertUnits(std::u16string_view in, std::string& out);
    // Bytes in the source encoding to UTF-16 units.
    bool ConvertToUnits(std::string_view in, std::u16string& out);

    // Some character of the last conversion had no equivalent in the target and was
    // replaced. Targets whose converters cannot report this (UTF-7/8, ISO-2022, HZ, GB18030,
    // ISCII) never set it.
    bool Lost() const { return m_bLost; }

private:
    int m_nFrom;
    int m_nTo;
    bool m_bLost = false;
};

}  // namespace sorvane
