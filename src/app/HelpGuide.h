// SPDX-License-Identifier: GPL-3.0-or-later
// The user's guide: a page of ours among the resources, opened in the user's browser.
#pragma once

#include <string>

class QWidget;

namespace sorvane {

// resourceDir + "help/guide.zh_CN.html".
std::string GuidePath(const std::string& resourceDir);

// Opens the guide through the desktop's opener; a guide missing from the install is told in
// a box under `parent` that names the file, as is a desktop that cannot open it.
void OpenGuide(QWidget* parent, const std::string& resourceDir);

}  // namespace sorvane
