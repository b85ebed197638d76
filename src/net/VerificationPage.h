// SPDX-License-Identifier: GPL-3.0-or-later
// A page by which the site asks for a human (a slider, a captcha) instead of answering: it
// can come in place of the login answer, a list page or a search page, and is told to the
// user as such, never as a wrong password or a missing item.
#pragma once

#include <string_view>

namespace sorvane {

// Whether `page` holds the site's verification text (the site file's `verification`).
bool IsVerificationPage(std::string_view page);

}  // namespace sorvane
