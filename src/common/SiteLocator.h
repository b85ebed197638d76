// SPDX-License-Identifier: GPL-3.0-or-later
// Which site file the program reads: the first that exists of `--site FILE` (the console),
// $SORVANE_SITE, $XDG_CONFIG_HOME/sorvane/site.json (default ~/.config/sorvane/site.json),
// site.json in the data folder (portable layout), the installed share/sorvane/site.json;
// with none of them, the built-in defaults.
#pragma once

#include <string>

#include "common/AppPaths.h"
#include "common/Site.h"
#include "common/SiteFileReader.h"

namespace sorvane {

class SiteLocator {
public:
    static constexpr const char* kFileName = "site.json";

    // The file to read; empty for the built-in defaults. A path given on the command line or
    // in $SORVANE_SITE is taken whether it exists or not: a typing error must show.
    static std::string Find(const std::string& commandLinePath, const AppPaths& paths);

    // Finds the file, reads it and makes it the active site; false with `error` when the
    // file is refused (the active site is then left as it was).
    static bool Load(const std::string& commandLinePath, const AppPaths& paths,
                     SiteFileError& error);

    // The file in use, for the About box and --version (UTF-8).
    static std::string Describe(const Site& site);
};

}  // namespace sorvane
