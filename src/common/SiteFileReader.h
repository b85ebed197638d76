// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a site file (JSON, UTF-8): every key is optional and falls back to the built-in
// value, and anything the program would not understand refuses the whole file, so that the
// program never runs on half of it.
#pragma once

#include <string>
#include <string_view>

#include "common/Site.h"

namespace sorvane {

// Why a site file was refused (UTF-8).
struct SiteFileError {
    std::string file;
    std::string key;  // "texts.no_results", "tls[1]"; empty when the file as a whole is bad
    std::string why;

    // One line naming the file, the key and why.
    std::string Text() const;
};

class SiteFileReader {
public:
    // Reads the file at `path` into `site` (its path recorded); false with `error` and
    // `site` untouched when it is refused.
    static bool Read(const std::string& path, Site& site, SiteFileError& error);
    // The same for the text of a file; a relative ca_file is taken from the folder of `path`.
    static bool Parse(std::string_view text, const std::string& path, Site& site,
                      SiteFileError& error);
};

}  // namespace sorvane
