// Where the program finds its resources and keeps its data: one rule for every front.
//
// Portable (a writable profile/ beside the executable: the build tree, the demo, the tests):
// everything lives in the program directory. Installed (otherwise): the data goes to
// $XDG_DATA_HOME/sorvane/ (default ~/.local/share/sorvane/), and the read-only resources
// are read from ../share/sorvane/ relative to the executable, so an install under any
// prefix works. Nothing is ever written into the install prefix.
#pragma once

#include <string>

namespace sorvane {

struct AppPaths {
    std::string dataDir;      // holds profile/ (baobei.data, history, evidence) and the miss record
    std::string resourceDir;  // holds skin/, file/ and the empty profile template profile/
    bool portable = true;

    std::string ProfileDir() const { return dataDir + "profile/"; }
};

// The paths for a program in `programDir` (with trailing separator), read from the
// environment (XDG_DATA_HOME, HOME) when installed.
AppPaths ResolveAppPaths(const std::string& programDir);

// Makes an installed program's data folder ready: creates it (profile folder 0700) and the
// profile from the template (0600) when missing. False, with the folder and the reason in
// `error` (UTF-8), when that cannot be done; a portable program has nothing to prepare.
bool PrepareDataDir(const AppPaths& paths, std::string& error);

}  // namespace sorvane
