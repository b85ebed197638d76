// SPDX-License-Identifier: GPL-3.0-or-later
// The window skin: a Qt style sheet of ours, read from the skin file beside the program.
#pragma once

#include <string>

namespace sorvane {

// programDir + "skin" + separator + "QQ2008.she".
std::string SkinPath(const std::string& programDir);

// Applies the style sheet in `path` to the whole application. Without a readable file the
// windows keep the standard look and nothing is reported; returns whether it was applied.
bool AttachSkin(const std::string& path);

}  // namespace sorvane
