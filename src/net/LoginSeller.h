// SPDX-License-Identifier: GPL-3.0-or-later
// Signs a shopkeeper in to the seller centre. What it leaves behind are the login cookies in
// the process-wide cookie store, which the download's later page fetches carry.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "net/FetchTimeouts.h"

namespace sorvane {

// The login form body. The name and the password go in as their raw bytes (GBK included),
// except "&", "=", "+" and "%", which would otherwise change the form the server reads.
std::string BuildLoginForm(std::string_view name, std::string_view password);

enum class LoginOutcome {
    SignedIn,      // the reply shows the account-management text
    Refused,       // the login form came back: a wrong name or password
    Verification,  // the site asks for a human first (a verification page)
    Changed,       // a page came back that is none of these: the site's pages may have changed
    Unreachable,   // no answer: the server could not be reached, or it went silent
    ServerError,   // the server answered with an error status
    TooLarge,      // the answer passed the size any page may have
    Stopped,       // the caller's run flag went down while the form was on its way
};

// What a login answer that came back whole says: SignedIn, Verification, Refused or Changed.
LoginOutcome ReadLoginAnswer(std::string_view reply);

// Posts the login form and tells what came of it. `running`, when given, cuts the
// request short once it reads false. A form that could not even be sent puts the words for
// the user (GBK) into `*failure`, when given.
LoginOutcome SignInSeller(const std::string& name, const std::string& password,
                          const FetchTimeouts& timeouts = {},
                          const std::atomic<bool>* running = nullptr,
                          std::string* failure = nullptr);

// True when the reply to the login form shows the account-management text.
inline bool LoginSeller(const std::string& name, const std::string& password,
                        const FetchTimeouts& timeouts = {}) {
    return SignInSeller(name, password, timeouts) == LoginOutcome::SignedIn;
}

}  // namespace sorvane
