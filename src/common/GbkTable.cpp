// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/GbkTable.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <iterator>
#include <memory>

#include "common/CodePageConverter.h"
#include "common/IcuConverter.h"

namespace sorvane {
namespace {

// Opens the named ICU converter with both callbacks set to stop. It returns null when the name is
// null, the open fails or a callback cannot be set. A null converter makes every Probe::Convert
// return empty, so the table entries it would have filled stay 0.
IcuConverterPtr OpenStopping(const char* name) {
    if (name == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    IcuConverterPtr conv(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    // Stop at anything illegal, unassigned or cut short: such characters stay out of the table.
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(conv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    return U_SUCCESS(status) ? std::move(conv) : nullptr;
}

// Converts one character at a time the way the program converts whole texts (ucnv_convertEx
// from a clean state), so the table holds exactly what ICU gives there.
class Probe {
public:
    // `to` is ICU's target converter and `from` its source, so for example Probe(utf8, gbk) turns
    // GBK bytes into UTF-8 through ICU's UTF-16 pivot.
    Probe(const char* to, const char* from) : m_to(OpenStopping(to)), m_from(OpenStopping(from)) {}

    // The clean conversion of `in`, or empty.
    std::string_view Convert(std::string_view in) {
        if (!m_to || !m_from) return {};
        char* target = m_out;
        const char* source = in.data();
        UChar pivot[8];
        UChar* pivotSource = pivot;
        UChar* pivotTarget = pivot;
        UErrorCode status = U_ZERO_ERROR;
        // Reset and flush are both true, so each call starts from a clean converter state and a
        // character cut short at the end counts as an error. With the stop callbacks, an illegal
        // or unassigned input, or an output longer than the 16-byte m_out, sets a failure status.
        ucnv_convertEx(m_to.get(), m_from.get(), &target, m_out + std::size(m_out), &source,
                       in.data() + in.size(), pivot, &pivotSource, &pivotTarget,
                       pivot + std::size(pivot), true, true, &status);
        // A call that leaves any input unconsumed is refused as well, so only a whole input
        // converted in full gives a result.
        if (U_FAILURE(status) || source != in.data() + in.size()) return {};
        // The view points into m_out and holds only until the next Convert on this Probe.
        return {m_out, static_cast<std::size_t>(target - m_out)};
    }

private:
    IcuConverterPtr m_to;
    IcuConverterPtr m_from;
    char m_out[16];
};

// The one BMP character (not a surrogate) that `utf8` holds, or 0.
char16_t OneCharacter(std::string_view utf8) {
    // Its input is ICU's own UTF-8 output, so only the lead byte and the length are checked. A
    // single byte below 0x80 is kept; a two-byte form needs a lead of 0xC2 or more; a three-byte
    // form must give 0x800 or more outside 0xD800-0xDFFF. Anything else, including four-byte
    // forms, gives 0. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    char32_t cp = 0;
    if (utf8.size() == 1 && b(0) < 0x80) {
        cp = b(0);
    } else if (utf8.size() == 2 && b(0) >= 0xC2 && b(0) < 0xE0) {
        cp = (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    } else if (utf8.size() == 3 && b(0) >= 0xE0 && b(0) < 0xF0) {
        cp = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
        if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) cp = 0;
    }
    return static_cast<char16_t>(cp);
}

// Writes one to three bytes and returns the count; callers here pass only values up to 0xFFFF.
// Example: 0x4E2D gives E4 B8 AD.
std::size_t EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | cp >> 6);
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | cp >> 12);
    out[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// A UTF-8 continuation byte has the form 10xxxxxx.
bool IsTrail(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

// The first call builds the table, and the language runs the constructor only once even when
// several threads make that first call together.
const GbkTable& GbkTable::Instance() {
    static const GbkTable table;
    return table;
}

// Asks ICU about every candidate, one at a time: each byte 0x80-0xFF, each lead/trail pair a GBK
// character could use, and each BMP code point from 0x80 up. The pair table has 0x80 * 0x100 slots
// indexed by (lead - 0x80) << 8 | trail; each slot it never fills stays 0.
GbkTable::GbkTable()
    : m_single(0x80, 0), m_double(std::size_t{0x80} * 0x100, 0), m_encode(0x10000, 0) {
    const char* gbk = CodePageConverter::IcuName(kCodePageGbk);
    const char* utf8 = CodePageConverter::IcuName(kCodePageUtf8);
    Probe decode(utf8, gbk);
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
        const char in[] = {static_cast<char>(byte)};
        m_single[byte - 0x80] = OneCharacter(decode.Convert({in, 1}));
    }
    // Pairs outside the lead and trail ranges of GBK are never valid; ICU handles them.
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        // A byte that decodes alone never starts a pair, so its pair slots are left at 0.
        if (IsSingle(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            const char in[] = {static_cast<char>(lead), static_cast<char>(trail)};
            // Example: lead 0xB0 with trail 0xA1 lands in slot (0x30 << 8) | 0xA1 = 0x30A1.
            m_double[(lead - 0x80) << 8 | trail] = OneCharacter(decode.Convert({in, 2}));
        }
    }
    Probe encode(gbk, utf8);
    // Code points below 0x80 keep 0, since Utf8ToGbk never looks them up.
    for (char32_t cp = 0x80; cp <= 0xFFFF; ++cp) {
        if (cp >= 0xD800 && cp < 0xE000) continue;
        char in[3];
        const std::string_view out = encode.Convert({in, EncodeUtf8(cp, in)});
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(out[i]); };
        // A one-byte result is stored as is and a two-byte result as lead * 256 + trail. An empty
        // result, from an unmappable code point, leaves 0.
        if (out.size() == 1) m_encode[cp] = byte(0);
        if (out.size() == 2) m_encode[cp] = static_cast<uint16_t>(byte(0) << 8 | byte(1));
    }
}

// Each byte first tries the single table; only when that entry is 0 is it taken as a lead with the
// next byte as trail. A pair slot of 0, including every slot the constructor skipped, ends the
// conversion with false and leaves `out` as far as it got.
bool GbkTable::GbkToUtf8(std::string_view gbk, std::string& out) const {
    const std::size_t base = out.size();
    out.resize(base + gbk.size() * 3);  // a byte becomes at most three
    // Locals throughout: stores through `target` could otherwise alias the tables' pointers.
    const auto* source = reinterpret_cast<const unsigned char*>(gbk.data());
    const std::size_t size = gbk.size();
    const char16_t* single = m_single.data();
    const char16_t* pairs = m_double.data();
    char* const start = out.data() + base;
    char* target = start;
    std::size_t pos = 0;
    while (pos < size) {
        const unsigned lead = source[pos];
        if (lead < 0x80) return false;
        char16_t unit = single[lead - 0x80];
        if (unit != 0) {
            ++pos;
        } else if (pos + 1 < size) {
            unit = pairs[(lead - 0x80) << 8 | source[pos + 1]];
            if (unit == 0) return false;
            pos += 2;
        } else {
            // A lead byte at the very end has no trail to pair with.
            return false;
        }
        target += EncodeUtf8(unit, target);
    }
    // Cuts the reserve back to the bytes actually written.
    out.resize(base + static_cast<std::size_t>(target - start));
    return true;
}

// Decodes only two- and three-byte UTF-8 forms. ASCII, leads 0x80-0xC1 (stray continuations and
// overlong two-byte forms), four-byte leads and a missing or bad continuation byte all return
// false. Example: E4 B8 AD gives 0x4E2D, whose encode entry is then written out.
bool GbkTable::Utf8ToGbk(std::string_view utf8, std::string& out) const {
    const std::size_t base = out.size();
    out.resize(base + utf8.size());  // a character never grows
    const auto* source = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t size = utf8.size();
    const uint16_t* encode = m_encode.data();
    char* const start = out.data() + base;
    char* target = start;
    std::size_t pos = 0;
    while (pos < size) {
        const unsigned lead = source[pos];
        char32_t cp = 0;
        if (lead >= 0xC2 && lead < 0xE0) {
            if (pos + 1 >= size || !IsTrail(source[pos + 1])) return false;
            cp = (lead & 0x1F) << 6 | (source[pos + 1] & 0x3F);
            pos += 2;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            if (pos + 2 >= size || !IsTrail(source[pos + 1]) || !IsTrail(source[pos + 2])) {
                return false;
            }
            cp = (lead & 0x0F) << 12 | (source[pos + 1] & 0x3F) << 6 | (source[pos + 2] & 0x3F);
            // Overlong forms and surrogates are ill-formed.
            if (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000)) return false;
            pos += 3;
        } else {
            return false;
        }
        const uint16_t code = encode[cp];
        if (code == 0) return false;
        // An entry above 0xFF is a pair: its high byte is the lead and is written first.
        if (code > 0xFF) *target++ = static_cast<char>(code >> 8);
        *target++ = static_cast<char>(code & 0xFF);
    }
    out.resize(base + static_cast<std::size_t>(target - start));
    return true;
}

}  // namespace sorvane
