// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/DailySchedule.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/AtomicFileWriter.h"
#include "common/SettingsFileReader.h"
#include "schedule/UnitName.h"

namespace sorvane {
namespace {

// For example, 7 gives "07"; the buffer leaves room for any int an hour or minute holds.
std::string TwoDigits(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A word of a unit's command line: quoted, with what systemd would expand doubled.
std::string UnitWord(const std::string& word) {
    // systemd expands %-specifiers and $-variables in ExecStart, and a doubled sign stands for
    // itself. For example, /opt/a%b becomes "/opt/a%%b" in quotes.
    std::string out = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%' || c == '$') out += c;
        out += c;
    }
    return out + "\"";
}

// A word for the shell of a crontab line; '%' would end cron's command there.
std::string ShellWord(const std::string& word) {
    // Inside single quotes, a quote is written as '\'' (close, escaped quote, reopen). For
    // example, it's becomes 'it'\''s'.
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '%')
            out += "\\%";
        else
            out += c;
    }
    return out + "'";
}

bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
    AtomicFileWriter out(path);
    if (out.Open() && out.Write(text.data(), text.size()) && out.Commit()) return true;
    // EIO stands in when the writer recorded no errno, so the message never reads as a success
    // text.
    error = path + ": " + std::strerror(out.Error() != 0 ? out.Error() : EIO);
    return false;
}

}  // namespace

std::string DailyScheduleFiles::UnitDir() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried instead.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/systemd/user/";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/systemd/user/";
    return {};
}

std::string DailyScheduleFiles::TimerText(const DailySchedule& s) {
    // For hour 7 and minute 5, the timer line is "OnCalendar=*-*-* 07:05:00". Read searches for
    // this exact "\nOnCalendar=*-*-* " prefix, so the two must change together. Persistent=true
    // makes systemd run a missed start when the manager comes back.
    return "# Written by 宝贝屏蔽检测 (定时检测…): the daily check of one account.\n"
           "[Unit]\n"
           "Description=Daily Sorvane check of account %I\n"
           "Documentation=man:sorvane-check(1)\n\n"
           "[Timer]\n"
           "OnCalendar=*-*-* " +
           TwoDigits(s.hour) + ":" + TwoDigits(s.minute) +
           ":00\n"
           "Persistent=true\n\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::string DailyScheduleFiles::ServiceText(const DailySchedule& s, const std::string& program) {
    return "# Written by 宝贝屏蔽检测 (定时检测…): started by the timer of the same name.\n"
           "[Unit]\n"
           "Description=Sorvane check of account %I\n"
           "Documentation=man:sorvane-check(1)\n\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           UnitWord(program) + " --scheduled" + (s.download ? " --download" : "") +
           " --quiet --account %I\n"
           // 1 (an item shielded or demoted) is a finding; 2 leaves the unit failed.
           "SuccessExitStatus=1\n"
           "TimeoutStartSec=6h\n"
           "Nice=10\n";
}

std::string DailyScheduleFiles::CrontabLine(const DailySchedule& s, const std::string& program) {
    // cron takes minute before hour, unpadded; for 07:05 the line starts "5 7 * * *".
    return std::to_string(s.minute) + " " + std::to_string(s.hour) + " * * * " +
           ShellWord(program) + " --scheduled" + (s.download ? " --download" : "") +
           " --quiet --account " + ShellWord(s.account);
}

bool DailyScheduleFiles::Write(const std::string& unitDir, const DailySchedule& s,
                               const std::string& program, std::string& error) {
    std::error_code ec;
    // create_directories succeeds when the folder already exists.
    std::filesystem::create_directories(unitDir, ec);
    if (ec) {
        error = unitDir + ": " + ec.message();
        return false;
    }
    // The service is written before the timer, and the && stops at the first failure. A timer
    // therefore never appears without its service, and `error` names the file that failed.
    return WriteWhole(unitDir + CheckUnitName(s.account, "service"), ServiceText(s, program),
                      error) &&
           WriteWhole(unitDir + CheckUnitName(s.account, "timer"), TimerText(s), error);
}

bool DailyScheduleFiles::Read(const std::string& unitDir, const std::string& account,
                              DailySchedule& schedule) {
    std::string timer, service;
    int code = 0;
    if (SettingsFileReader::Read(unitDir + CheckUnitName(account, "timer"), timer, code) !=
        SettingsFileReader::Result::Read)
        return false;
    // The leading newline ties the match to the start of a line.
    static const std::string kCalendar = "\nOnCalendar=*-*-* ";
    const std::size_t at = timer.find(kCalendar);
    int hour = -1, minute = -1;
    // %2d reads at most two digits, so "07:05" gives 7 and 5. Out-of-range values such as 24:00
    // make the timer count as not ours.
    if (at == std::string::npos ||
        std::sscanf(timer.c_str() + at + kCalendar.size(), "%2d:%2d", &hour, &minute) != 2 ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    schedule.account = account;
    schedule.hour = hour;
    schedule.minute = minute;
    // A service that is gone or unreadable runs the shipped default: download first.
    schedule.download = true;
    if (SettingsFileReader::Read(unitDir + CheckUnitName(account, "service"), service, code) ==
        SettingsFileReader::Result::Read) {
        const std::size_t exec = service.find("\nExecStart=");
        if (exec != std::string::npos) {
            // When ExecStart is the last line, find returns npos, and npos minus `exec` still
            // reaches the end of the text.
            const std::string line = service.substr(exec, service.find('\n', exec + 1) - exec);
            schedule.download = line.find(" --download") != std::string::npos;
        }
    }
    return true;
}

bool DailyScheduleFiles::Remove(const std::string& unitDir, const std::string& account) {
    bool ok = true;
    for (const char* kind : {"timer", "service"}) {
        const std::string path = unitDir + CheckUnitName(account, kind);
        // A file that is already missing counts as removed, so a second Remove still returns true.
        if (std::remove(path.c_str()) != 0 && errno != ENOENT) ok = false;
    }
    return ok;
}

std::string DailyScheduleFiles::CheckProgram(const std::string& programDir) {
    // `programDir` is joined without a separator, so it must end in '/'.
    std::string beside = programDir + "sorvane-check";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // The `<=` and the clamp of npos to the size make the last entry, even an empty one after a
    // trailing ':', get visited. For example, "/a::/b" visits "/a", "", then "/b".
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = dirs.substr(start, end - start);
        // Only absolute folders: a unit runs with no working folder of the user's.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/sorvane-check";
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::time_t DailyScheduleFiles::NextRun(const DailySchedule& s, std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_hour = s.hour;
    local.tm_min = s.minute;
    local.tm_sec = 0;
    // tm_isdst = -1 lets mktime decide whether daylight saving applies on that date.
    local.tm_isdst = -1;
    std::time_t next = std::mktime(&local);
    // A time equal to `now` counts as past, so the result is always after `now`. At 08:30 with a
    // 07:00 schedule, today's 07:00 has passed and tomorrow's is taken; at 06:00, today's is
    // returned.
    if (next <= now) {
        localtime_r(&now, &local);
        // mktime normalises an overflowing day, so the 32nd becomes the 1st of the next month.
        local.tm_mday += 1;
        local.tm_hour = s.hour;
        local.tm_min = s.minute;
        local.tm_sec = 0;
        local.tm_isdst = -1;
        next = std::mktime(&local);
    }
    return next;
}

}  // namespace sorvane
