// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/CodePageConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "common/AsciiScan.h"
#include "common/GbkTable.h"
#include "common/IcuConverter.h"

namespace sorvane {
namespace {

struct CodePageName {
    int codePage;
    const char* icuName;
};

// Windows code page number -> ICU converter name. 936 is Windows' own GBK table
// (windows-936-2000), not GB2312 or GB18030, which map some bytes differently. Code pages
// that ICU lacks (Johab, most Mac and the IA5/CNS/ETEN families) are simply absent: callers
// then take their bytes as they are.
constexpr CodePageName kCodePages[] = {
    {936, "windows-936-2000"},
    {65001, "UTF-8"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "US-ASCII"},
    {28591, "ISO-8859-1"},
    {1252, "windows-1252"},
    // Windows ANSI and OEM code pages.
    {1250, "windows-1250"},
    {1251, "windows-1251"},
    {1253, "windows-1253"},
    {1254, "windows-1254"},
    {1255, "windows-1255"},
    {1256, "windows-1256"},
    {1257, "windows-1257"},
    {1258, "windows-1258"},
    {874, "windows-874-2000"},
    {932, "windows-932"},
    {949, "windows-949-2000"},
    {950, "windows-950-2000"},
    {437, "ibm-437"},
    {708, "ASMO-708"},
    {720, "ibm-720"},
    {737, "ibm-737"},
    {775, "ibm-775"},
    {850, "ibm-850"},
    {852, "ibm-852"},
    {855, "ibm-855"},
    {857, "ibm-857"},
    {858, "ibm-858"},
    {860, "ibm-860"},
    {861, "ibm-861"},
    {862, "ibm-862"},
    {863, "ibm-863"},
    {864, "ibm-864"},
    {865, "ibm-865"},
    {866, "ibm-866"},
    {869, "ibm-869"},
    {1125, "ibm-1125"},
    {1133, "ibm-1133"},
    // EBCDIC.
    {37, "ibm-37"},
    {500, "ibm-500"},
    {870, "ibm-870"},
    {1026, "ibm-1026"},
    {1047, "ibm-1047"},
    {1140, "ibm-1140"},
    {1141, "ibm-1141"},
    {1142, "ibm-1142"},
    {1143, "ibm-1143"},
    {1144, "ibm-1144"},
    {1145, "ibm-1145"},
    {1146, "ibm-1146"},
    {1147, "ibm-1147"},
    {1148, "ibm-1148"},
    {1149, "ibm-1149"},
    {20273, "ibm-273"},
    {20277, "ibm-277"},
    {20278, "ibm-278"},
    {20280, "ibm-280"},
    {20284, "ibm-284"},
    {20285, "ibm-285"},
    {20290, "ibm-290"},
    {20297, "ibm-297"},
    {20420, "ibm-420"},
    {20424, "ibm-424"},
    {20838, "ibm-838"},
    {20871, "ibm-871"},
    // ISO 8859 and KOI8.
    {28592, "windows-28592"},
    {28593, "windows-28593"},
    {28594, "windows-28594"},
    {28595, "windows-28595"},
    {28596, "windows-28596"},
    {28597, "windows-28597"},
    {28598, "windows-28598"},
    {28599, "windows-28599"},
    {28600, "ISO-8859-10"},
    {28603, "windows-28603"},
    {28605, "windows-28605"},
    {38598, "ISO-8859-8-I"},
    {20866, "windows-20866"},
    {21866, "windows-21866"},
    // East Asian multi-byte forms. 51936 is GBK on Windows, not bare GB2312.
    {20936, "GB2312"},
    {51936, "windows-936-2000"},
    {54936, "gb18030"},
    {52936, "HZ"},
    {51932, "EUC-JP"},
    {51949, "windows-51949"},
    {50220, "ISO-2022-JP"},
    {50221, "ISO_2022,locale=ja,version=1"},
    {50222, "ISO_2022,locale=ja,version=1"},
    {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},
    // Macintosh.
    {10000, "windows-10000"},
    {10006, "windows-10006"},
    {10007, "windows-10007"},
    {10029, "windows-10029"},
    {10081, "windows-10081"},
    // Indic (ISCII) and UTF-7.
    {57002, "windows-57002"},
    {57003, "windows-57003"},
    {57004, "windows-57004"},
    {57005, "windows-57005"},
    {57006, "windows-57006"},
    {57007, "windows-57007"},
    {57008, "windows-57008"},
    {57009, "windows-57009"},
    {57010, "windows-57010"},
    {57011, "windows-57011"},
    {65000, "UTF-7"},
};

IcuConverterPtr Open(int codePage) {
    const char* name = CodePageConverter::IcuName(codePage);
    if (name == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    IcuConverterPtr conv(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return conv;
}

// An open converter of this thread for `codePage`, reset to a clean state, or nullptr.
// Opening one costs a name lookup and a table load, several times the conversion of a short
// text, and the windows convert every cell they show; a converter serves one thread at a time.
UConverter* Cached(int codePage) {
    struct Entry {
        int codePage;
        IcuConverterPtr conv;
    };
    thread_local std::vector<Entry> cache;
    for (Entry& entry : cache) {
        if (entry.codePage == codePage) {
            if (entry.conv) ucnv_reset(entry.conv.get());
            return entry.conv.get();
        }
    }
    cache.push_back({codePage, Open(codePage)});
    return cache.back().conv.get();
}

// GBK and UTF-8 keep ASCII as it is: a text of ASCII bytes only needs no converter.
bool AsciiCompatible(int codePage) { return codePage == kCodePageGbk || codePage == kCodePageUtf8; }

// Substitutes as ICU would, but remembers that something was lost.
void LossyToU(const void* context, UConverterToUnicodeArgs* args, const char* units, int32_t length,
              UConverterCallbackReason reason, UErrorCode* err) {
    if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, reason, err);
}

void LossyFromU(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                int32_t length, UChar32 cp, UConverterCallbackReason reason, UErrorCode* err) {
    if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, cp, reason, err);
}

// Appends `in` converted with ucnv_convertEx (ICU's small pivot buffer, no UTF-16 copy of
// the whole text); each call starts from a clean converter state.
bool ConvertRun(UConverter* to, UConverter* from, std::string_view in, std::string& out) {
    const std::size_t base = out.size();
    out.resize(base + in.size() * 2 + 16);
    const char* source = in.data();
    char* target = out.data() + base;
    UChar pivot[1024];
    UChar* pivotSource = pivot;
    UChar* pivotTarget = pivot;
    bool reset = true;
    UErrorCode status = U_ZERO_ERROR;
    for (;;) {
        status = U_ZERO_ERROR;
        ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, in.data() + in.size(),
                       pivot, &pivotSource, &pivotTarget, pivot + std::size(pivot), reset, true,
                       &status);
        reset = false;
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        const std::size_t written = static_cast<std::size_t>(target - out.data());
        out.resize(out.size() * 2);
        target = out.data() + written;
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
    return U_SUCCESS(status);
}

bool IcuCanOpen(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    IcuConverterPtr conv(ucnv_open(name, &status));
    return U_SUCCESS(status) && conv != nullptr;
}

// Which table entries this ICU build can open, probed once: a build without some converter
// data then reports the code page as unsupported instead of failing every conversion.
const std::vector<bool>& Openable() {
    static const std::vector<bool> openable = [] {
        std::vector<bool> result;
        for (const auto& entry : kCodePages) result.push_back(IcuCanOpen(entry.icuName));
        return result;
    }();
    return openable;
}

// The two converters of one conversion and what their callbacks saw. Opened on first use:
// the table path of GBK and UTF-8 seldom needs them.
class IcuConversion {
public:
    IcuConversion(int fromCodePage, int toCodePage) : m_nFrom(fromCodePage), m_nTo(toCodePage) {}
    // The callbacks point at the flags.
    IcuConversion(const IcuConversion&) = delete;
    IcuConversion& operator=(const IcuConversion&) = delete;

    // Appends `in` converted from a clean converter state.
    bool Append(std::string_view in, std::string& out) {
        return Ready() && ConvertRun(m_to.get(), m_from.get(), in, out);
    }

    // The whole of `in` in one pass.
    bool Run(std::string_view in, std::string& out, bool* lossy, bool* unmappable) {
        if (!Ready()) return false;
        if (!in.empty()) {
            out.reserve(in.size() + in.size() / 2 + 16);
            if (!Append(in, out)) return false;
        }
        Report(lossy, unmappable);
        return true;
    }

    // *lossy: anything was replaced, on either side; *unmappable: only on the target side.
    void Report(bool* lossy, bool* unmappable) const {
        if (lossy != nullptr) *lossy = m_bLostIn || m_bLostOut;
        if (unmappable != nullptr) *unmappable = m_bLostOut;
    }

private:
    bool Ready() {
        if (m_from && m_to) return true;
        if (m_bFailed) return false;
        m_from = Open(m_nFrom);
        m_to = Open(m_nTo);
        UErrorCode status = U_ZERO_ERROR;
        if (m_from && m_to) {
            ucnv_setToUCallBack(m_from.get(), LossyToU, &m_bLostIn, nullptr, nullptr, &status);
            ucnv_setFromUCallBack(m_to.get(), LossyFromU, &m_bLostOut, nullptr, nullptr, &status);
            ucnv_setSubstChars(m_to.get(), "?", 1, &status);
        }
        m_bFailed = !m_from || !m_to || U_FAILURE(status);
        return !m_bFailed;
    }

    int m_nFrom;
    int m_nTo;
    IcuConverterPtr m_from;
    IcuConverterPtr m_to;
    bool m_bLostIn = false;
    bool m_bLostOut = false;
    bool m_bFailed = false;
};

// GBK and UTF-8 both keep ASCII as it is and carry no state across it, so only the runs
// between ASCII bytes need converting: by the table where it knows every character of the
// run, else by ICU. Profiles are mostly ASCII markup, links and numbers.
bool ConvertByRuns(int fromCodePage, int toCodePage, std::string_view in, std::string& out,
                   bool* lossy, bool* unmappable) {
    const GbkTable& table = GbkTable::Instance();
    IcuConversion icu(fromCodePage, toCodePage);
    const bool fromGbk = fromCodePage == kCodePageGbk;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    out.reserve(in.size() + in.size() / 2 + 16);
    std::size_t pos = 0;
    while (pos < in.size()) {
        std::size_t end = pos + AsciiPrefix(in.data() + pos, in.size() - pos);
        out.append(in.data() + pos, end - pos);
        pos = end;
        if (pos == in.size()) break;
        // To the next ASCII byte that starts a character: a GBK trail byte may be ASCII, and
        // a one-byte GBK character (the euro sign) takes no trail.
        while (end < in.size() && byte(end) >= 0x80) {
            const bool pair =
                fromGbk && !table.IsSingle(byte(end)) && end + 1 < in.size() && in[end + 1] != '\0';
            end += pair ? 2 : 1;
        }
        const std::string_view run = in.substr(pos, end - pos);
        const std::size_t mark = out.size();
        bool done = false;
        if (fromCodePage != toCodePage) {
            done = fromGbk ? table.GbkToUtf8(run, out) : table.Utf8ToGbk(run, out);
        }
        if (!done) {
            out.resize(mark);
            if (!icu.Append(run, out)) return false;
        }
        pos = end;
    }
    icu.Report(lossy, unmappable);
    return true;
}

// Runs one whole-buffer conversion into `out`, which holds a first guess at the size; when
// the guess was short, grows `out` to the size the converter asked for and runs it again from
// a reset converter. `out` ends at the converted length, or empty on failure.
template <typename Buffer, typename Call>
bool ConvertGrowing(UConverter* conv, Buffer& out, bool& lost, Call call) {
    for (;;) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = call(status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            lost = false;
            ucnv_reset(conv);
            continue;
        }
        if (U_FAILURE(status)) {
            out.clear();
            return false;
        }
        out.resize(static_cast<std::size_t>(n));
        return true;
    }
}

}  // namespace

const char* CodePageConverter::IcuName(int codePage) {
    const std::vector<bool>& openable = Openable();
    for (std::size_t i = 0; i < std::size(kCodePages); ++i) {
        if (kCodePages[i].codePage == codePage)
            return openable[i] ? kCodePages[i].icuName : nullptr;
    }
    return nullptr;
}

bool CodePageConverter::ToUtf16(int codePage, std::string_view in, std::u16string& out,
                                bool* lossy) {
    out.clear();
    if (AsciiCompatible(codePage) && AsciiPrefix(in.data(), in.size()) == in.size()) {
        out.assign(in.begin(), in.end());
        if (lossy != nullptr) *lossy = false;
        return true;
    }
    UConverter* conv = Cached(codePage);
    if (conv == nullptr) return false;
    bool lost = false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv, LossyToU, &lost, nullptr, nullptr, &status);
    if (in.empty()) {
        if (lossy != nullptr) *lossy = false;
        return true;
    }
    out.resize(in.size() * 2 + 4);
    const bool ok = ConvertGrowing(conv, out, lost, [&](UErrorCode& st) {
        return ucnv_toUChars(conv, reinterpret_cast<UChar*>(out.data()),
                             static_cast<int32_t>(out.size()), in.data(),
                             static_cast<int32_t>(in.size()), &st);
    });
    if (ok && lossy != nullptr) *lossy = lost;
    return ok;
}

bool CodePageConverter::FromUtf16(int codePage, std::u16string_view in, std::string& out,
                                  bool* lossy) {
    out.clear();
    if (AsciiCompatible(codePage) &&
        std::all_of(in.begin(), in.end(), [](char16_t c) { return c < 0x80; })) {
        out.assign(in.begin(), in.end());
        if (lossy != nullptr) *lossy = false;
        return true;
    }
    UConverter* conv = Cached(codePage);
    if (conv == nullptr) return false;
    bool lost = false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv, LossyFromU, &lost, nullptr, nullptr, &status);
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv, "?", 1, &status);
    if (in.empty()) {
        if (lossy != nullptr) *lossy = false;
        return true;
    }
    out.resize(in.size() * 4 + 4);
    const bool ok = ConvertGrowing(conv, out, lost, [&](UErrorCode& st) {
        return ucnv_fromUChars(conv, out.data(), static_cast<int32_t>(out.size()),
                               reinterpret_cast<const UChar*>(in.data()),
                               static_cast<int32_t>(in.size()), &st);
    });
    if (ok && lossy != nullptr) *lossy = lost;
    return ok;
}

bool CodePageConverter::Convert(int fromCodePage, int toCodePage, std::string_view in,
                                std::string& out, bool* lossy, bool* unmappable) {
    out.clear();
    const auto isGbkOrUtf8 = [](int cp) { return cp == kCodePageGbk || cp == kCodePageUtf8; };
    if (!IsSupported(fromCodePage) || !IsSupported(toCodePage)) return false;
    bool ok = isGbkOrUtf8(fromCodePage) && isGbkOrUtf8(toCodePage)
                  ? ConvertByRuns(fromCodePage, toCodePage, in, out, lossy, unmappable)
                  : IcuConversion(fromCodePage, toCodePage).Run(in, out, lossy, unmappable);
    if (!ok) out.clear();
    return ok;
}

std::string GbkToUtf8(std::string_view gbk, bool* lossy) {
    std::string out;
    CodePageConverter::Convert(kCodePageGbk, kCodePageUtf8, gbk, out, lossy);
    return out;
}

std::string Utf8ToGbk(std::string_view utf8, bool* lossy) {
    std::string out;
    CodePageConverter::Convert(kCodePageUtf8, kCodePageGbk, utf8, out, lossy);
    return out;
}

std::u16string GbkToUtf16(std::string_view gbk, bool* lossy) {
    std::u16string out;
    CodePageConverter::ToUtf16(kCodePageGbk, gbk, out, lossy);
    return out;
}

std::string Utf16ToGbk(std::u16string_view utf16, bool* lossy) {
    std::string out;
    CodePageConverter::FromUtf16(kCodePageGbk, utf16, out, lossy);
    return out;
}

}  // namespace sorvane
