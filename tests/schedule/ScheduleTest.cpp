// SPDX-License-Identifier: GPL-3.0-or-later
// The daily check's own units: names escaped as systemd-escape does, units systemd accepts,
// and the crontab line for a machine without a user manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "schedule/DailySchedule.h"
#include "schedule/ScheduleTexts.h"
#include "schedule/UnitName.h"
#include "schedule/UserManager.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

// What `command` printed on its standard output, its last line break taken off.
std::string Output(const std::string& command, const test::TempDir& dir) {
    // Standard error goes to the same file, so warnings become part of the compared text. A
    // nonzero exit yields "(failed)", which no expected value matches.
    const std::string file = dir.path() + "out.txt";
    if (std::system((command + " > '" + file + "' 2>&1").c_str()) != 0) return "(failed)";
    std::string text = test::ReadFile(file);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(ScheduleTest, NamesAreEscapedAsSystemdEscapeDoes) {
    // Letters, digits, '_' and ':' are kept, '/' becomes '-', and a literal '-' is escaped. A dot
    // is escaped only in first place, and every other byte becomes a backslash-x hex pair.
    const struct {
        const char* name;
        const char* escaped;
    } cases[] = {
        {"小雨服饰", "\\xe5\\xb0\\x8f\\xe9\\x9b\\xa8\\xe6\\x9c\\x8d\\xe9\\xa5\\xb0"},
        {"a-b/c.d e", "a\\x2db-c.d\\x20e"},
        {".x", "\\x2ex"},
        {"a_b:C9", "a_b:C9"},
        {"it's $HOME", "it\\x27s\\x20\\x24HOME"},
    };
    // SystemdEscape is always checked against the table, and against the real tool only where it
    // is installed.
    const bool haveTool = std::system("command -v systemd-escape > /dev/null 2>&1") == 0;
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SystemdEscape(c.name), c.escaped);
        if (haveTool) {
            // The name is single-quoted for the shell, and each ' becomes '\'' (close, escaped
            // quote, reopen). So "it's $HOME" reaches the tool unexpanded, and "--" keeps a
            // leading dash from being read as an option.
            std::string quoted = "'";
            for (const char* p = c.name; *p; ++p)
                quoted += *p == '\'' ? std::string("'\\''") : std::string(1, *p);
            EXPECT_EQ(Output("systemd-escape -- " + quoted + "'", dir), c.escaped);
        }
    }
    // The unit name is "sorvane-check@", then the escaped account, then a dot and the unit kind.
    EXPECT_EQ(CheckUnitName("小雨服饰", "timer"),
              "sorvane-check@\\xe5\\xb0\\x8f\\xe9\\x9b\\xa8\\xe6\\x9c\\x8d\\xe9\\xa5\\xb0.timer");
}

TEST(ScheduleTest, TheUnitsWrittenAreOnesSystemdAccepts) {
    test::TempDir dir;
    const std::string units = dir.path() + "config/systemd/user/";
    // The space in the program's folder forces ExecStart to quote the path.
    const std::string program = dir.path() + "bin dir/sorvane-check";
    std::filesystem::create_directories(dir.path() + "bin dir");
    ASSERT_TRUE(test::WriteFile(program, "#!/bin/sh\n"));
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // The account holds a space and a '%', both of which unit files must not carry raw. The fields
    // are account, hour, minute and download.
    const DailySchedule schedule{"小雨 服饰%", 21, 5, false};
    std::string error;
    ASSERT_TRUE(DailyScheduleFiles::Write(units, schedule, program, error)) << error;
    const std::string timer = units + CheckUnitName(schedule.account, "timer");
    const std::string service = units + CheckUnitName(schedule.account, "service");
    // The minute is zero-padded and the seconds are fixed at :00.
    EXPECT_NE(test::ReadFile(timer).find("\nOnCalendar=*-*-* 21:05:00\n"), std::string::npos);
    const std::string text = test::ReadFile(service);
    // ExecStart passes %I, systemd's unescaped instance name, so the account text never appears in
    // the command line itself.
    EXPECT_NE(text.find("\nExecStart=\"" + program + "\" --scheduled --quiet --account %I\n"),
              std::string::npos)
        << text;
    // With SuccessExitStatus=1, an exit status of 1 does not mark the service as failed.
    EXPECT_NE(text.find("\nSuccessExitStatus=1\n"), std::string::npos);
    DailySchedule read;
    // Read recovers hour, minute and download from the written files, and an account with no files
    // gives false.
    ASSERT_TRUE(DailyScheduleFiles::Read(units, schedule.account, read));
    EXPECT_EQ(read.hour, 21);
    EXPECT_EQ(read.minute, 5);
    EXPECT_FALSE(read.download);
    EXPECT_FALSE(DailyScheduleFiles::Read(units, "其他", read));

    if (std::system("command -v systemd-analyze > /dev/null 2>&1") == 0) {
        const std::string said =
            Output("systemd-analyze verify --man=no '" + timer + "' '" + service + "'", dir);
        // Where systemd-analyze cannot start its manager, its output is ignored. Otherwise, any
        // warning at all fails the test.
        if (said.find("Failed to initialize manager") == std::string::npos) {
            EXPECT_EQ(said, "");
        }
    }
    EXPECT_TRUE(DailyScheduleFiles::Remove(units, schedule.account));
    EXPECT_FALSE(std::filesystem::exists(timer));
    EXPECT_FALSE(std::filesystem::exists(service));
}

TEST(ScheduleTest, TheCrontabLineAndTheNextRun) {
    // Cron takes the minute before the hour. The program and account are single-quoted, and '%'
    // gets a backslash because cron otherwise turns it into a line break. --download appears
    // because the fourth field is true.
    EXPECT_EQ(
        DailyScheduleFiles::CrontabLine({"小雨's 50%", 7, 30, true}, "/usr/bin/sorvane-check"),
        "30 7 * * * '/usr/bin/sorvane-check' --scheduled --download --quiet --account "
        "'小雨'\\''s 50\\%'");
    // tm_mon counts from 0, so 11 is December, and tm_isdst = -1 lets mktime decide daylight time
    // for 08:00 local on the 13th.
    std::tm at{};
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 13;
    at.tm_hour = 8;
    at.tm_isdst = -1;
    const std::time_t now = std::mktime(&at);
    // At 08:00 the 07:00 slot has passed, so the next run falls on the 14th. The 21:30 slot is
    // still ahead, so it stays on the 13th.
    std::time_t next = DailyScheduleFiles::NextRun({"a", 7, 0, true}, now);
    std::tm got{};
    localtime_r(&next, &got);
    EXPECT_EQ(got.tm_mday, 14);  // 7:00 has passed today
    EXPECT_EQ(got.tm_hour, 7);
    next = DailyScheduleFiles::NextRun({"a", 21, 30, true}, now);
    localtime_r(&next, &got);
    EXPECT_EQ(got.tm_mday, 13);
    EXPECT_EQ(got.tm_min, 30);
}

// What the user manager was asked, answered as a test says; the real one is never touched.
class FakeManager {
public:
    // Each call is recorded as its arguments joined by spaces. is-system-running prints the state
    // and returns 0 only for "running". enable returns enableStatus and prints "Access denied"
    // when that is nonzero, and every other command returns 0.
    explicit FakeManager(std::string state, int enableStatus = 0) {
        UserManager::SetRunner(
            [this, state, enableStatus](const std::vector<std::string>& args, std::string& output) {
                std::string line;
                for (const std::string& a : args) line += (line.empty() ? "" : " ") + a;
                calls.push_back(line);
                if (args[0] == "is-system-running") {
                    output = state + "\n";
                    return state == "running" ? 0 : 1;
                }
                if (args[0] == "enable" && enableStatus != 0) output = "Access denied\n";
                return args[0] == "enable" ? enableStatus : 0;
            });
    }
    ~FakeManager() { UserManager::SetRunner(nullptr); }
    std::vector<std::string> calls;
};

TEST(ScheduleTest, TheUserManagerIsAskedAndItsRefusalTold) {
    // "degraded" returns 1 from the fake yet counts as running, so Running must read the printed
    // state and not only the exit status.
    for (const auto& [state, running] : std::vector<std::pair<std::string, bool>>{
             {"running", true}, {"degraded", true}, {"offline", false}, {"", false}}) {
        FakeManager manager(state);
        EXPECT_EQ(UserManager::Running(), running) << state;
    }
    FakeManager manager("running");
    std::string error;
    EXPECT_TRUE(UserManager::Enable("sorvane-check@a.timer", error));
    EXPECT_TRUE(UserManager::Disable("sorvane-check@a.timer", error));
    // Enable reloads units before "enable --now", and Disable reloads after "disable --now".
    EXPECT_EQ(manager.calls,
              (std::vector<std::string>{"daemon-reload", "enable --now sorvane-check@a.timer",
                                        "disable --now sorvane-check@a.timer", "daemon-reload"}));
    // This second fake replaces the runner, so its calls are recorded in its own list and not in
    // the earlier one.
    FakeManager refusing("running", 1);
    EXPECT_FALSE(UserManager::Enable("sorvane-check@a.timer", error));
    // The error is the manager's output with its trailing line break removed.
    EXPECT_EQ(error, "Access denied");
}

TEST(ScheduleTest, TheLastScheduledRunIsTheTimersOwnWithItsTallyAndMessage) {
    std::vector<HistoryRun> runs(3);
    runs[0] = {1,           "2026-12-12T23:00:00Z", "2026-12-12T23:01:00Z", "finished",
               "scheduled", {{"normal", 5}}};
    runs[1] = {2, "2026-12-13T01:00:00Z", "2026-12-13T01:01:00Z", "failed", "scheduled", {}};
    runs[2] = {3, "2026-12-13T02:00:00Z", "2026-12-13T02:01:00Z", "finished", "", {}};
    // Run 3 has no "scheduled" trigger and is skipped, so run 2 is picked although it failed.
    const HistoryRun* last = LastScheduledRun(runs);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->id, 2);
    AlertRecord failed;
    failed.runId = 2;
    AlertRecord other;
    other.runId = 1;
    other.sent = true;
    // Alerts are matched by runId, so only the unsent alert for run 2 counts, giving the
    // failed-send text. A failed run's text carries no tally.
    EXPECT_EQ(TextScheduledRun(*last, {other, failed}),
              LocalTimeText(runs[1].startedAt) + " 检测失败（登录、下载或搜索出错）；提醒发送失败");
    // The tally is 5 normal plus 1 shielded, 6 in all, and absent categories print as 0. The sent
    // alert for run 1 gives the sent text.
    runs[0].counts = {{"normal", 5}, {"shielded", 1}};
    EXPECT_EQ(TextScheduledRun(runs[0], {other}),
              LocalTimeText(runs[0].startedAt) +
                  " 检测完毕，检测了 6 个宝贝：状态正常 5，宝贝名称重复 0，可能被屏蔽 1，"
                  "检测失败 0；提醒已发送");
    // With no scheduled run the result is nullptr.
    EXPECT_EQ(LastScheduledRun({runs[2]}), nullptr);
}

}  // namespace
}  // namespace sorvane
