// SPDX-License-Identifier: GPL-3.0-or-later
// What the program says of passwords kept in the desktop keyring (GBK).
#pragma once

#include <string>

namespace sorvane {

// No keyring answers; `why` is the system's words (UTF-8), may be empty.
std::string TextKeyringUnavailable(const std::string& why);
// The same, for the account whose password the keyring keeps.
std::string TextKeyringUnavailableFor(const std::string& account, const std::string& why);
// The profile says the keyring keeps the account's password, and it holds none.
std::string TextNotInKeyring(const std::string& account);
// The profile could not take the move: every password is where it was.
std::string TextPasswordsNotMoved();
// The move went through.
std::string TextPasswordsInKeyring(int count);
std::string TextPasswordsInFile(int count);
// Asked before the passwords go back into the files.
std::string TextAskPasswordsToFile();

}  // namespace sorvane
