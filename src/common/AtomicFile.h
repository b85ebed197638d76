// Whole-file replacement that never leaves a torn file behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace sorvane {

class AtomicFile {
public:
    // Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
    // `path`, so readers see the old content or the new one, never a mix. On failure the
    // temporary file is removed and `path` is left as it was.
    static bool Write(const std::string& path, std::string_view bytes, mode_t mode = 0644);
};

}  // namespace sorvane
