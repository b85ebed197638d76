// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HelpGuide.h"

#include <unistd.h>

#include "app/AppTexts.h"
#include "app/UiHooks.h"

namespace sorvane {

std::string GuidePath(const std::string& resourceDir) {
    return resourceDir + "help/guide.zh_CN.html";
}

void OpenGuide(QWidget* parent, const std::string& resourceDir) {
    const std::string path = GuidePath(resourceDir);
    // A browser handed a missing file shows its own error page in English, or nothing.
    if (::access(path.c_str(), R_OK) != 0) {
        UiHooks::ShowMessage(parent, GuideMissingText(path));
        return;
    }
    UiHooks::OpenFile(parent, path);
}

}  // namespace sorvane
