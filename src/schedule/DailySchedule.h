// SPDX-License-Identifier: GPL-3.0-or-later
// A daily check of one account, as systemd user units of its own (a timer and a service for
// that account's instance of the shipped units, in $XDG_CONFIG_HOME/systemd/user/), or as the
// crontab line that does the same where no user manager runs.
#pragma once

#include <ctime>
#include <string>

namespace sorvane {

struct DailySchedule {
    std::string account;  // UTF-8
    int hour = 7;         // local time
    int minute = 0;
    bool download = true;  // download the items before the check
};

class DailyScheduleFiles {
public:
    // The folder of the user's own units: $XDG_CONFIG_HOME/systemd/user/ (default
    // ~/.config/systemd/user/), with a trailing '/'; empty when no home can be found.
    static std::string UnitDir();

    static std::string TimerText(const DailySchedule& schedule);
    // `program`: the absolute path of sorvane-check.
    static std::string ServiceText(const DailySchedule& schedule, const std::string& program);
    static std::string CrontabLine(const DailySchedule& schedule, const std::string& program);

    // Writes both units into `unitDir` (made when missing), each as a whole or not at all.
    // False with `error` (path and the system's words).
    static bool Write(const std::string& unitDir, const DailySchedule& schedule,
                      const std::string& program, std::string& error);
    // The schedule the account's units in `unitDir` hold; false when it has none (or its
    // timer is none this program wrote).
    static bool Read(const std::string& unitDir, const std::string& account,
                     DailySchedule& schedule);
    // Removes the account's units from `unitDir`; true when none is left.
    static bool Remove(const std::string& unitDir, const std::string& account);

    // The sorvane-check a schedule runs: the one beside the program in `programDir`, else
    // the first on PATH; empty when there is none.
    static std::string CheckProgram(const std::string& programDir);

    // The first time at hour:minute (local) after `now`.
    static std::time_t NextRun(const DailySchedule& schedule, std::time_t now);
};

}  // namespace sorvane
