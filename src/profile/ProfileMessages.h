// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows tell the user about the profile file, in GBK.
#pragma once

#include <string>

namespace sorvane {

// The profile lost characters on reading (StoreResult::Unsavable): changes are not saved.
const std::string& ProfileUnsavableText();

}  // namespace sorvane
