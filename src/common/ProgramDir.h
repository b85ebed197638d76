// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

// The running executable's directory with its trailing separator, recomputed on every call.
// The bytes are the platform's own (UTF-8 on Linux) and are never converted.
std::string GetProgramDir();

// The directory part of an executable path, separator included; a path without a
// separator is returned whole. On Linux the separator is '/', which never occurs inside
// a UTF-8 character, so a plain byte search is right here.
std::string ProgramDirOf(std::string_view exePath);

// The Windows form: the last backslash found by searching a GBK-reversed copy, so a
// double-byte character whose trail byte is 0x5C is never taken for a separator.
std::string ProgramDirOfGbkPath(std::string_view exePath);

// The platform's path separator.
inline constexpr char kPathSeparator = '/';

}  // namespace sorvane
