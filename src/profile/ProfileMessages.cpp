// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/ProfileMessages.h"

#include "common/CodePageConverter.h"

namespace sorvane {

// Converted once on first use. The returned reference stays valid for the rest of the program.
const std::string& ProfileUnsavableText() {
    static const std::string k =
        Utf8ToGbk("配置文件中有无法保存的字符，为保护原文件，本次修改不会保存！");
    return k;
}

}  // namespace sorvane
