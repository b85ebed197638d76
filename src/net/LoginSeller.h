// Signs a shopkeeper in to the seller centre. What it leaves behind are the login cookies in
// the process-wide cookie store, which the download's later page fetches carry.
#pragma once

#include <string>
#include <string_view>

#include "net/FetchTimeouts.h"

namespace sorvane {

// The login form body. The name and the password go in as their raw bytes (GBK included),
// except "&", "=", "+" and "%", which would otherwise change the form the server reads.
std::string BuildLoginForm(std::string_view name, std::string_view password);

// True when the reply to the login form shows the account-management text. A wrong
// password, a changed page, a bad status and a network failure all give false alike.
bool LoginSeller(const std::string& name, const std::string& password,
                 const FetchTimeouts& timeouts = {});

}  // namespace sorvane
