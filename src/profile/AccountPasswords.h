// SPDX-License-Identifier: GPL-3.0-or-later
// Where the accounts' passwords are kept: in the profile file, or, when the user chose so,
// in the desktop keyring with the profile's `pass` left empty. Moving them either way never
// loses one: a password leaves the file only once the keyring has confirmed it holds it,
// and leaves the keyring only once the file holds it again.
#pragma once

#include <string>

namespace sorvane {

class AccountPasswords {
public:
    static constexpr const char* kKeyringKind = "account";

    // `programDir` as ProfileStore takes it.
    explicit AccountPasswords(std::string programDir);

    enum class Found {
        Ok,
        NoAccount,     // no account of that name
        NoKeyring,     // the keyring keeps it, and no keyring answers (no desktop session)
        NotInKeyring,  // the profile says the keyring keeps it, and the keyring has none
    };
    // The password of `name`, from wherever it is kept. `error` (GBK) says why not.
    Found Get(const std::string& name, std::string& password, std::string& error) const;

    // Moves every password into the keyring (or back into the file). False with `error`
    // (GBK) when one could not move; those that did stay moved. `moved` counts them.
    bool MoveAll(bool intoKeyring, std::string& error, int* moved = nullptr);

private:
    std::string m_programDir;
};

}  // namespace sorvane
