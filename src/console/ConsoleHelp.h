// SPDX-License-Identifier: GPL-3.0-or-later
// The text of sorvane-check --help (UTF-8).
#pragma once

#include <string>

namespace sorvane::console {

const std::string& HelpText();

}  // namespace sorvane::console
