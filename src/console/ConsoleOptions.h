// SPDX-License-Identifier: GPL-3.0-or-later
// The command line of sorvane-check.
#pragma once

#include <string>
#include <vector>

namespace sorvane::console {

struct ConsoleOptions {
    std::vector<std::string> accounts;  // UTF-8, as typed
    bool allAccounts = false;
    bool download = false;
    bool onlyFailed = false;
    std::string csvPath;
    bool json = false;
    std::string profileDir;  // empty: where the window keeps it
    std::string alertCommand;
    // notify.json's channels: used unless --no-notify; --notify insists that it names some.
    bool notify = false;
    bool noNotify = false;
    bool testNotify = false;    // send a sample message on every channel, check nothing
    bool scheduled = false;     // started by the timer: kept with the run in the history
    int demotionThreshold = 0;  // 0: not given (the settings' value holds)
    std::string sitePath;       // --site: the site file, ahead of every other place
    bool siteTest = false;
    bool checkHistory = false;  // --check-history: the history file's whole check, alone
    bool quiet = false;
    bool version = false;
    bool help = false;
};

// False with a one-line `error` (UTF-8) for anything it does not understand. Options take
// their value as the next argument or after '='.
bool ParseConsoleOptions(const std::vector<std::string>& args, ConsoleOptions& options,
                         std::string& error);

}  // namespace sorvane::console
