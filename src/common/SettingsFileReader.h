// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace sorvane {

// A user's settings file read whole: a missing file is no error of its own (every default
// applies), anything else that stops the read is told by its errno.
class SettingsFileReader {
public:
    enum class Result { Read, Missing, Failed };

    // On Failed, `code` is the errno that stopped the read (EISDIR for a folder, EINVAL for
    // anything else that is no plain file).
    static Result Read(const std::string& path, std::string& text, int& code);
};

}  // namespace sorvane
