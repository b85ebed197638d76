// SPDX-License-Identifier: GPL-3.0-or-later
// Where every password of the program lives, as settings.json's `keyring` says: the accounts'
// (the profile) and the alerts' mail password (notify.json, beside settings.json), all in
// the files or all in the desktop keyring. Both fronts read them through the same places.
#pragma once

#include <string>

namespace sorvane {

class PasswordSwitch {
public:
    // Moves every password into the keyring (or back into the files) and, once all moved,
    // writes the choice into settings.json and puts it in use. `told` (GBK) says what came
    // of it; false when something stayed where it was (each password is then where its file
    // says, none lost).
    static bool Set(bool intoKeyring, const std::string& dataDir, const std::string& settingsPath,
                    std::string& told);
    // With `keyring` set, moves into the keyring whatever password is still in a file (a
    // new account's). False with `error` (GBK) when one could not move.
    static bool Follow(const std::string& dataDir, const std::string& settingsPath,
                       std::string& error);
};

}  // namespace sorvane
