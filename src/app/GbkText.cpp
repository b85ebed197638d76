// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/GbkText.h"

#include "common/CodePageConverter.h"

namespace sorvane {

// GbkToUtf16 yields UTF-16 code units, which QChar holds in the same form, so the buffer is copied
// into the QString unchanged.
QString GbkToQString(const std::string& gbk) {
    const std::u16string utf16 = GbkToUtf16(gbk);
    return QString(reinterpret_cast<const QChar*>(utf16.data()),
                   static_cast<qsizetype>(utf16.size()));
}

// Views the QString's own UTF-16 buffer without copying; the view lives only for this call.
std::string QStringToGbk(const QString& text, bool* lossy) {
    const std::u16string_view utf16(reinterpret_cast<const char16_t*>(text.utf16()),
                                    static_cast<std::size_t>(text.size()));
    return Utf16ToGbk(utf16, lossy);
}

}  // namespace sorvane
