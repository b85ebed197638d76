// SPDX-License-Identifier: GPL-3.0-or-later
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
    std::string resourceDir;  // holds skin/, file/, help/ and the empty profile template profile/
    std::string configDir;    // holds settings.json: dataDir when portable, else
                              // $XDG_CONFIG_HOME/sorvane/ (default ~/.config/sorvane/)
    bool portable = true;

    std::string SettingsPath() const { return configDir + "settings.json"; }
    std::string ProfileDir() const { return dataDir + "profile/"; }
    std::string TemplatePath() const { return resourceDir + "profile/baobei.data"; }
};

// Why an installed program's data folder is not ready.
struct DataDirError {
    enum class Kind {
        None,
        Folder,    // the data folder or the profile cannot be created or written
        Template,  // the installed empty profile cannot be read
    };
    Kind kind = Kind::None;
    std::string path;    // the folder or file concerned (platform bytes)
    std::string reason;  // the system's words for it
};

// The paths for a program in `programDir` (with trailing separator), read from the
// environment (XDG_DATA_HOME, HOME, else the user's home in the password database) when
// installed. dataDir is empty when no home folder can be found at all.
AppPaths ResolveAppPaths(const std::string& programDir);

// Makes an installed program's data folder ready: creates the data and profile folders
// (0700) when missing, and the profile from the template (0600) when there is none; an
// existing profile is never touched. False, with what failed in `error`, when that cannot
// be done; a portable program has nothing to prepare.
bool PrepareDataDir(const AppPaths& paths, DataDirError& error);
// The same, with the failure as "path: reason".
bool PrepareDataDir(const AppPaths& paths, std::string& error);

}  // namespace sorvane
