// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-check: the check without the window, for terminals and timers.
#include <signal.h>

#include <string>
#include <vector>

#include "console/ConsoleApp.h"
#include "console/SignalWatcher.h"

int main(int argc, char** argv) {
    // A reader that goes away (a closed pipe, an alert command that never reads) must not
    // end the program: writes just fail.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
    // First, before any thread: they all inherit the blocked signals.
    sorvane::console::SignalWatcher signals;
    const std::vector<std::string> args(argv + 1, argv + argc);
    return sorvane::console::ConsoleApp(signals).Run(args);
}
