// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ProgramDir.h"

#include <unistd.h>

#include <vector>

#include "common/Gbk.h"

namespace sorvane {

// Example: "/opt/app/bin/run" gives "/opt/app/bin/".
std::string ProgramDirOf(std::string_view exePath) {
    const std::size_t slash = exePath.rfind(kPathSeparator);
    if (slash == std::string_view::npos) return std::string(exePath);
    return std::string(exePath.substr(0, slash + 1));
}

std::string ProgramDirOfGbkPath(std::string_view exePath) {
    // The first backslash of the character-reversed copy is the last one of the path.
    const std::string reversed = gbk::ReverseChars(exePath);
    const std::size_t hit = gbk::FindChar(reversed, '\\');
    if (hit == gbk::npos) return std::string(exePath);
    // Reversal keeps the byte count, so a hit at reversed offset h is original byte size - 1 - h,
    // and keeping size - h bytes includes the backslash. Example: "C:\a\b.exe" (10 bytes) has its
    // hit at 5 and keeps "C:\a\".
    return std::string(exePath.substr(0, exePath.size() - hit));
}

std::string GetProgramDir() {
    std::vector<char> buf(4096);
    for (;;) {
        // readlink adds no terminator and writes at most the buffer size. A result that fills the
        // buffer may be cut short, so the buffer is doubled and the link read again; a failed
        // readlink gives an empty string.
        const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) < buf.size())
            return ProgramDirOf(std::string_view(buf.data(), static_cast<std::size_t>(n)));
        buf.resize(buf.size() * 2);
    }
}

}  // namespace sorvane
