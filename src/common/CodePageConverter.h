// SPDX-License-Identifier: GPL-3.0-or-later
// Code-page conversion on ICU: the one converter implementation of the program.
// Code pages are named by their Windows numbers; 936 (GBK) is the system code page.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageUtf16Le = 1200;
inline constexpr int kCodePageUtf16Be = 1201;

class CodePageConverter {
public:
    // ICU converter name for a Windows code page, or nullptr when we know none
    // or ICU cannot open it.
    static const char* IcuName(int codePage);
    static bool IsSupported(int codePage) { return IcuName(codePage) != nullptr; }

    // Bytes in `codePage` to UTF-16. Undecodable bytes become U+FFFD and set *lossy.
    // Returns false only when the code page has no converter.
    static bool ToUtf16(int codePage, std::string_view in, std::u16string& out,
                        bool* lossy = nullptr);

    // UTF-16 to bytes in `codePage`. Unmappable characters become '?' and set *lossy.
    static bool FromUtf16(int codePage, std::u16string_view in, std::string& out,
                          bool* lossy = nullptr);

    // Bytes in one code page to bytes in another. *lossy: anything was replaced, on either
    // side; *unmappable: a character had no form in the target code page.
    static bool Convert(int fromCodePage, int toCodePage, std::string_view in, std::string& out,
                        bool* lossy = nullptr, bool* unmappable = nullptr);
};

// The common cases, GBK on one side.
std::string GbkToUtf8(std::string_view gbk, bool* lossy = nullptr);
std::string Utf8ToGbk(std::string_view utf8, bool* lossy = nullptr);
std::u16string GbkToUtf16(std::string_view gbk, bool* lossy = nullptr);
std::string Utf16ToGbk(std::u16string_view utf16, bool* lossy = nullptr);

}  // namespace sorvane
