// SPDX-License-Identifier: GPL-3.0-or-later
// The few options the window program answers itself. They are read before QApplication
// exists, so --version and --help work without a display; every other argument is Qt's.
#pragma once

#include <string>

namespace sorvane {

class CommandLine {
public:
    enum class Action { Run, PrintVersion, PrintHelp };

    // The first of -h/--help and -v/--version decides; anything else starts the window.
    static Action Parse(int argc, const char* const* argv);

    // UTF-8, for the terminal.
    static std::string VersionText();
    static std::string HelpText();
};

}  // namespace sorvane
