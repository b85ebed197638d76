// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sorvane {

// One seller account: a `zhanggui` element of the profile file.
struct ShopkeeperRecord {
    std::string name;
    std::string password;  // empty when the keyring keeps it
    // The element's keyring="1": the desktop keyring keeps the password (older readers
    // ignore the attribute and see an empty one).
    bool inKeyring = false;
};

// One item of an account: a `baobei` element.
struct ItemRecord {
    std::string name;
    std::string link;
    std::string id;
};

// What a writing profile operation did.
enum class StoreResult {
    Ok,
    NotFound,    // no shopkeeper of that name: nothing written
    LoadFailed,  // the file could not be read (or, where it matters, was not well formed)
    SaveFailed,  // the change could not be written; the old file is whole
    Rejected,    // a value the file cannot hold (a NUL, a cut character): nothing written
    Unsavable,   // reading the file lost characters; saving would destroy them: nothing written
};

}  // namespace sorvane
