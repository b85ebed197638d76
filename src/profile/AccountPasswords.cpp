// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/AccountPasswords.h"

#include <vector>

#include "common/Keyring.h"
#include "profile/PasswordTexts.h"
#include "profile/ProfileStore.h"

namespace sorvane {

AccountPasswords::AccountPasswords(std::string programDir) : m_programDir(std::move(programDir)) {}

AccountPasswords::Found AccountPasswords::Get(const std::string& name, std::string& password,
                                              std::string& error) const {
    for (const ShopkeeperRecord& r : ProfileStore(m_programDir).ListPasswords()) {
        if (r.name != name) continue;
        if (!r.inKeyring) {
            password = r.password;
            return Found::Ok;
        }
        std::string why;
        switch (Keyring::Lookup(kKeyringKind, name, password, &why)) {
            case Keyring::Result::Ok:
                return Found::Ok;
            case Keyring::Result::NotFound:
                error = TextNotInKeyring(name);
                return Found::NotInKeyring;
            case Keyring::Result::Unavailable:
                break;
        }
        error = TextKeyringUnavailableFor(name, why);
        return Found::NoKeyring;
    }
    return Found::NoAccount;
}

bool AccountPasswords::MoveAll(bool intoKeyring, std::string& error, int* moved) {
    if (moved != nullptr) *moved = 0;
    ProfileStore store(m_programDir);
    std::vector<ShopkeeperRecord> done;
    bool whole = true;
    for (const ShopkeeperRecord& r : store.ListPasswords()) {
        if (r.inKeyring == intoKeyring) continue;
        // An empty password is no secret; nor is there anything to keep for it.
        if (intoKeyring && r.password.empty()) continue;
        bool seen = false;
        for (const ShopkeeperRecord& d : done) seen = seen || d.name == r.name;
        // A name the file holds twice with two passwords has one place in the keyring: the
        // second stays in the file.
        if (seen) continue;
        std::string why;
        ShopkeeperRecord record = r;
        const Keyring::Result result =
            intoKeyring ? Keyring::Store(kKeyringKind, r.name, r.password, &why)
                        : Keyring::Lookup(kKeyringKind, r.name, record.password, &why);
        if (result == Keyring::Result::Ok) {
            done.push_back(std::move(record));
            continue;
        }
        whole = false;
        if (result == Keyring::Result::NotFound) {
            error = TextNotInKeyring(r.name);
            continue;
        }
        error = TextKeyringUnavailable(why);
        break;
    }
    int written = 0;
    const StoreResult saved = store.MovePasswords(done, intoKeyring, &written);
    if (saved != StoreResult::Ok) {
        // The file is as it was: whatever the keyring took is a spare copy.
        error = TextPasswordsNotMoved();
        return false;
    }
    if (!intoKeyring) {
        // Back in the file: the keyring's copies go.
        for (const ShopkeeperRecord& d : done) Keyring::Remove(kKeyringKind, d.name);
    }
    if (moved != nullptr) *moved = written;
    return whole;
}

}  // namespace sorvane
