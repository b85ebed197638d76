// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes a server sends back to the login form: the answer is read as signed in, a
// verification page, a refusal or a changed page, never anything else, and signed in only with the
// text that says so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/ActiveSite.h"
#include "common/Gbk.h"
#include "net/LoginSeller.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto site = sorvane::ActiveSite::Get();
    const std::string& kAccountManagement = site->texts.loginOk;
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const sorvane::LoginOutcome outcome = sorvane::ReadLoginAnswer(reply);
    switch (outcome) {
        case sorvane::LoginOutcome::SignedIn:
            if (!sorvane::gbk::Contains(reply, kAccountManagement)) std::abort();
            break;
        case sorvane::LoginOutcome::Verification:
        case sorvane::LoginOutcome::Refused:
        case sorvane::LoginOutcome::Changed:
            if (sorvane::gbk::Contains(reply, kAccountManagement)) std::abort();
            break;
        default:
            std::abort();
    }
    return 0;
}
