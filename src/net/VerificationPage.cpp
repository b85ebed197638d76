// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/VerificationPage.h"

#include "common/ActiveSite.h"
#include "common/Gbk.h"

namespace sorvane {

bool IsVerificationPage(std::string_view page) {
    // The text is looked up through ActiveSite::Get() on each call and matched with gbk::Contains.
    return gbk::Contains(page, ActiveSite::Get()->texts.verification);
}

}  // namespace sorvane
