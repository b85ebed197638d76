#include "common/CodePageConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace sorvane {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

struct CodePageName {
    int codePage;
    const char* icuName;
};

// Windows code page number -> ICU converter name. 936 is Windows' own GBK table
// (windows-936-2000), not GB2312 or GB18030, which map some bytes differently.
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
};

ConverterPtr Open(int codePage) {
    const char* name = CodePageConverter::IcuName(codePage);
    if (name == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    ConverterPtr conv(ucnv_open(name, &status));
    if (U_FAILURE(status)) return nullptr;
    return conv;
}

// Substitutes as ICU would, but remembers that something was lost.
void LossyToU(const void* context, UConverterToUnicodeArgs* args, const char* units,
              int32_t length, UConverterCallbackReason reason, UErrorCode* err) {
    if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, reason, err);
}

void LossyFromU(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                int32_t length, UChar32 cp, UConverterCallbackReason reason, UErrorCode* err) {
    if (reason <= UCNV_IRREGULAR) *static_cast<bool*>(const_cast<void*>(context)) = true;
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, cp, reason, err);
}

}  // namespace

const char* CodePageConverter::IcuName(int codePage) {
    for (const auto& entry : kCodePages) {
        if (entry.codePage == codePage) return entry.icuName;
    }
    return nullptr;
}

bool CodePageConverter::ToUtf16(int codePage, std::string_view in, std::u16string& out,
                                bool* lossy) {
    out.clear();
    ConverterPtr conv = Open(codePage);
    if (!conv) return false;
    bool lost = false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(conv.get(), LossyToU, &lost, nullptr, nullptr, &status);
    if (in.empty()) {
        if (lossy != nullptr) *lossy = false;
        return true;
    }
    out.resize(in.size() * 2 + 4);
    for (;;) {
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()),
                                        static_cast<int32_t>(out.size()), in.data(),
                                        static_cast<int32_t>(in.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            lost = false;
            continue;
        }
        if (U_FAILURE(status)) {
            out.clear();
            return false;
        }
        out.resize(static_cast<std::size_t>(n));
        break;
    }
    if (lossy != nullptr) *lossy = lost;
    return true;
}

bool CodePageConverter::FromUtf16(int codePage, std::u16string_view in, std::string& out,
                                  bool* lossy) {
    out.clear();
    ConverterPtr conv = Open(codePage);
    if (!conv) return false;
    bool lost = false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(conv.get(), LossyFromU, &lost, nullptr, nullptr, &status);
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(conv.get(), "?", 1, &status);
    if (in.empty()) {
        if (lossy != nullptr) *lossy = false;
        return true;
    }
    out.resize(in.size() * 4 + 4);
    for (;;) {
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                                          reinterpret_cast<const UChar*>(in.data()),
                                          static_cast<int32_t>(in.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            out.resize(static_cast<std::size_t>(n));
            lost = false;
            continue;
        }
        if (U_FAILURE(status)) {
            out.clear();
            return false;
        }
        out.resize(static_cast<std::size_t>(n));
        break;
    }
    if (lossy != nullptr) *lossy = lost;
    return true;
}

bool CodePageConverter::Convert(int fromCodePage, int toCodePage, std::string_view in,
                                std::string& out, bool* lossy) {
    std::u16string wide;
    bool lostIn = false;
    bool lostOut = false;
    out.clear();
    if (!ToUtf16(fromCodePage, in, wide, &lostIn)) return false;
    if (!FromUtf16(toCodePage, wide, out, &lostOut)) return false;
    if (lossy != nullptr) *lossy = lostIn || lostOut;
    return true;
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
