// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SettingsTexts.h"

#include <cstdio>

#include "common/CodePageConverter.h"

namespace sorvane {
namespace {

// Every message opens with the same GBK lead naming the file. The UTF-8 path is converted together
// with it, so the path reaches the user in GBK too.
std::string InFile(const std::string& path) { return Utf8ToGbk("设置文件 " + path); }

}  // namespace

std::string TextSettingsUnreadable(const std::string& path, const std::string& reason) {
    return InFile(path) + Utf8ToGbk(" 无法读取：" + reason + "。");
}

std::string TextSettingsNotJson(const std::string& path) {
    return InFile(path) + Utf8ToGbk(" 不是有效的 JSON 对象。");
}

std::string TextSettingsUnknownKey(const std::string& path, const std::string& key) {
    return InFile(path) + Utf8ToGbk(" 中有未知的设置项 \"" + key + "\"。");
}

std::string TextSettingsBadValue(const std::string& path, const std::string& key,
                                 const std::string& expected) {
    return InFile(path) + Utf8ToGbk(" 中设置项 \"" + key + "\" 的值无效（应为" + expected + "）。");
}

std::string TextSettingsUnwritable(const std::string& path, const std::string& reason) {
    return InFile(path) + Utf8ToGbk(" 无法保存：" + reason + "。");
}

// Built once on first use and kept for the process; callers hold a reference to it.
const std::string& TextSettingsDefaultsUsed() {
    static const std::string k = Utf8ToGbk("本次使用默认设置。");
    return k;
}

// These describe what a key takes and stay UTF-8, unlike the messages above. TextSettingsBadValue
// converts `expected` when it puts it into its sentence.
std::string TextSettingsWholeNumber(long long min, long long max) {
    return std::to_string(min) + " 到 " + std::to_string(max) + " 之间的整数";
}

std::string TextSettingsNumber(double min, double max) {
    char buf[96];
    // %g prints the bounds short, so 0.5 and 100 come out rather than 0.500000 and 100.000000. The
    // buffer holds two such numbers and the words.
    std::snprintf(buf, sizeof buf, "%g 到 %g 之间的数", min, max);
    return buf;
}

// `choices` is put in as given, so the caller writes the list in the form the user should see.
std::string TextSettingsOneOf(const std::string& choices) { return choices + " 之一"; }

const std::string& TextSettingsAnyText() {
    static const std::string k = "文字";
    return k;
}

const std::string& TextSettingsTrueFalse() {
    static const std::string k = "true 或 false";
    return k;
}

}  // namespace sorvane
