// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own systemd manager, reached through `systemctl --user`. Where none runs (no
// login session, a container, another init), the daily check goes into the crontab instead.
// Tests replace the runner, so that no test ever touches the real manager.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace sorvane {

class UserManager {
public:
    // Runs `systemctl --user` with `args`; returns its exit status (-1: it could not be run)
    // with what it printed, both streams, in `output`.
    using Runner = std::function<int(const std::vector<std::string>& args, std::string& output)>;

    // An empty runner restores the real systemctl.
    static void SetRunner(Runner runner);

    // Whether a user manager answers: running, or on its way up, or degraded by some other
    // unit (which does not keep ours from running).
    static bool Running();
    // Re-reads the units, then enables and starts `timer`. False with systemctl's words.
    static bool Enable(const std::string& timer, std::string& error);
    // Stops and disables `timer` (one that is not there is no error), then re-reads.
    static bool Disable(const std::string& timer, std::string& error);

private:
    static int Run(const std::vector<std::string>& args, std::string& output);
};

}  // namespace sorvane
