// SPDX-License-Identifier: GPL-3.0-or-later
// An account's name as a systemd unit's instance, escaped exactly as systemd-escape does, so
// that the units written here and the commands a user types name the same unit.
#pragma once

#include <string>

namespace sorvane {

// `utf8` escaped: '/' becomes '-'; ASCII letters, digits, ':', '_' and '.' (not leading) stay;
// every other byte becomes \xNN (lower-case hex).
std::string SystemdEscape(const std::string& utf8);

// "sorvane-check@<escaped>.<kind>", kind "timer" or "service".
std::string CheckUnitName(const std::string& utf8Account, const char* kind);

}  // namespace sorvane
