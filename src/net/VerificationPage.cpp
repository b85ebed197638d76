// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/VerificationPage.h"

#include "common/CodePageConverter.h"
#include "common/Gbk.h"

namespace sorvane {

const std::string& VerificationText() {
    static const std::string k = Utf8ToGbk("安全验证");
    return k;
}

bool IsVerificationPage(std::string_view page) { return gbk::Contains(page, VerificationText()); }

}  // namespace sorvane
