// SPDX-License-Identifier: GPL-3.0-or-later
// The exit statuses of sorvane-check, as --help, the man page and the README list them.
#pragma once

namespace sorvane::console {

enum ExitStatus : int {
    kExitAllFound = 0,       // every item found (normal or duplicate name)
    kExitShielded = 1,       // some item possibly shielded, or demoted
    kExitFailed = 2,         // none shielded, but a check, login, download or alert failed
    kExitUsage = 3,          // bad usage, unknown account, unreadable profile, unwritable CSV,
                             // a site file that is refused
    kExitSiteChanged = 4,    // the site does not match the site file
    kExitInterrupted = 130,  // Ctrl-C or SIGTERM
};

}  // namespace sorvane::console
