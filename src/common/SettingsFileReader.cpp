// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SettingsFileReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sorvane {

// Reads the whole file through a plain descriptor. ENOENT at open gives Missing, and any other
// failure gives Failed with its errno in code.
SettingsFileReader::Result SettingsFileReader::Read(const std::string& path, std::string& text,
                                                    int& code) {
    text.clear();
    code = 0;
    // O_CLOEXEC keeps the descriptor from passing to a program this process execs.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        code = errno;
        return code == ENOENT ? Result::Missing : Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        code = errno;
    } else if (!S_ISREG(st.st_mode)) {
        code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            // A read cut short by a signal is tried again, and zero means end of file. After a
            // failing read, text still holds what was read before it.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) code = errno;
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return code == 0 ? Result::Read : Result::Failed;
}

}  // namespace sorvane
