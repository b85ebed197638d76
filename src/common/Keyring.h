// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop keyring (the Secret Service of the user's session), for the passwords the
// user chose to keep out of the program's files. Each secret is found by its kind
// ("account", "mail") and a name. A keyring that does not answer within the wait counts as
// unavailable: a run without a desktop session never hangs on it.
#pragma once

#include <chrono>
#include <string>

namespace sorvane {

class Keyring {
public:
    enum class Result { Ok, NotFound, Unavailable };

    // `secret` goes in and comes out as its bytes (GBK for an account's password).
    static Result Store(const std::string& kind, const std::string& name, const std::string& secret,
                        std::string* why = nullptr);
    static Result Lookup(const std::string& kind, const std::string& name, std::string& secret,
                         std::string* why = nullptr);
    // Ok also when there was nothing to remove.
    static Result Remove(const std::string& kind, const std::string& name,
                         std::string* why = nullptr);

    // How long one request may take before the keyring counts as unavailable.
    static void SetWait(std::chrono::milliseconds wait);
};

}  // namespace sorvane
