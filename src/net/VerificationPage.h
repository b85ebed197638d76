// SPDX-License-Identifier: GPL-3.0-or-later
// A page by which the site asks for a human (a slider, a captcha) instead of answering: it
// can come in place of the login answer, a list page or a search page, and is told to the
// user as such, never as a wrong password or a missing item.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The text such a page holds (GBK).
const std::string& VerificationText();
bool IsVerificationPage(std::string_view page);

}  // namespace sorvane
