// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file's texts (GBK), shared by every front.
#pragma once

#include <string>

namespace sorvane {

// `path` (UTF-8 bytes) could not be read; `reason` is the system's text.
std::string TextSettingsUnreadable(const std::string& path, const std::string& reason);
std::string TextSettingsNotJson(const std::string& path);
// `key` and `expected` are UTF-8.
std::string TextSettingsUnknownKey(const std::string& path, const std::string& key);
std::string TextSettingsBadValue(const std::string& path, const std::string& key,
                                 const std::string& expected);
// `path` could not be written; `reason` is the system's text.
std::string TextSettingsUnwritable(const std::string& path, const std::string& reason);
// Added by a front that starts anyway.
const std::string& TextSettingsDefaultsUsed();
// What a key takes (UTF-8), for TextSettingsBadValue.
std::string TextSettingsWholeNumber(long long min, long long max);
std::string TextSettingsNumber(double min, double max);
std::string TextSettingsOneOf(const std::string& choices);
const std::string& TextSettingsAnyText();
const std::string& TextSettingsTrueFalse();

}  // namespace sorvane
