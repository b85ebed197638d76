// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SettingKeys.h"

namespace sorvane {

const std::vector<SettingKey>& KnownSettingKeys() {
    static const std::vector<SettingKey> keys = {
        // Days for which every verdict is kept; older ones keep only the changes.
        {"history_days", SettingKey::Kind::Integer, 180, 1, 36500, {}, {}},
        // Places a found item may fall in the search before the fall counts as a demotion.
        {"demotion_threshold", SettingKey::Kind::Integer, 20, 1, 100000, {}, {}},
        // The passwords live in the desktop keyring, not in the profile and notify.json.
        {"keyring", SettingKey::Kind::Flag, 0, 0, 0, {}, {}},
    };
    return keys;
}

const SettingKey* FindSettingKey(const std::string& name) {
    for (const SettingKey& key : KnownSettingKeys())
        if (key.name == name) return &key;
    return nullptr;
}

}  // namespace sorvane
