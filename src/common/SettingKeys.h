// SPDX-License-Identifier: GPL-3.0-or-later
// Every key settings.json may hold, with its kind, its default and the values it takes. A new
// setting is one more row in SettingKeys.cpp and an accessor in Settings.
#pragma once

#include <string>
#include <vector>

namespace sorvane {

struct SettingKey {
    enum class Kind { Integer, Number, Text, Flag };
    std::string name;
    Kind kind = Kind::Integer;
    double defaultNumber = 0;          // Integer and Number; Flag: 0 or 1
    double min = 0, max = 0;           // Integer and Number: the values taken, both ends included
    std::string defaultText;           // Text
    std::vector<std::string> choices;  // Text: the values taken; empty takes any text
};

const std::vector<SettingKey>& KnownSettingKeys();
// nullptr for a key no build of this version knows.
const SettingKey* FindSettingKey(const std::string& name);

}  // namespace sorvane
