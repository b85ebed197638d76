// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-check's messages, as the shipped timer runs it: notify.json in the config folder,
// a mail server and web hooks on loopback, the history's record of each delivery.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "console/ConsoleProcess.h"
#include "support/DroppingShop.h"
#include "support/HookReceiver.h"
#include "support/MarketSimProcess.h"
#include "support/ScopedEnv.h"
#include "support/SilentPort.h"
#include "support/SimFixture.h"
#include "support/SmtpSink.h"

namespace sorvane {
namespace {

using nlohmann::json;
using test::ConsoleRun;
using test::DroppingShop;
using test::ScopedEnv;
using test::TempDir;

// Opens the database read-only and returns the first column of every row, with SQL NULL turned
// into the text "NULL". If the open or the prepare fails, the result is empty, so a comparison
// with expected rows fails instead of crashing. The sqlite3_finalize and sqlite3_close calls
// accept a null handle.
std::vector<std::string> Column(const std::string& path, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows.push_back(sqlite3_column_text(stmt, 0)
                                   ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                   : "NULL");
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// A user's home as the timer's service sees it: the data folder with a profile holding
// shop01 (and `password`), the config folder with notify.json.
class Home {
public:
    // Builds the folders the service looks in, then writes shop01 with `password` and, if
    // withItems, one stored item 8830001. It then points XDG_DATA_HOME and XDG_CONFIG_HOME at the
    // temp folder so child console runs find them. The variables are set through m_env, which
    // lives as long as this Home.
    explicit Home(const std::string& password = "pw", bool withItems = false) {
        std::filesystem::create_directories(ProfileDir());
        std::filesystem::create_directories(m_dir.path() + "config/sorvane");
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n<zhanggui "
            "name=\"shop01\" pass=\"" +
            password + "\">\n";
        if (withItems)
            xml +=
                "<baobei name=\"甲款\" link=\"http://item.market.test/item.htm?id=8830001\" "
                "id=\"8830001\"/>\n";
        // The closing </zhanggui> is appended only here, after the optional item, so the item ends
        // up inside the account element.
        EXPECT_TRUE(test::WriteFile(ProfileDir() + "baobei.data", xml + "</zhanggui>\n</data>\n"));
        m_env.Set("XDG_DATA_HOME", m_dir.path() + "data");
        m_env.Set("XDG_CONFIG_HOME", m_dir.path() + "config");
        m_env.Set("SORVANE_ALERT_RETRY_MS", "10");
    }
    std::string Dir() const { return m_dir.path(); }
    // Mirrors the layout under XDG_DATA_HOME set in the constructor: data/sorvane/profile/.
    std::string ProfileDir() const { return m_dir.path() + "data/sorvane/profile/"; }
    std::string History() const { return ProfileDir() + "history.sqlite"; }
    std::string NotifyPath() const { return m_dir.path() + "config/sorvane/notify.json"; }
    // ASSERT_TRUE inside a void helper returns only from Notify, not from the calling test. The
    // file is then narrowed to owner read and write.
    void Notify(const json& settings) const {
        ASSERT_TRUE(test::WriteFile(NotifyPath(), settings.dump()));
        std::filesystem::permissions(
            NotifyPath(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

private:
    TempDir m_dir;
    ScopedEnv m_env;
};

// The shipped service's command line, for `account`.
std::vector<std::string> ServiceArgs(const std::string& account) {
    const char* units = std::getenv("SORVANE_SYSTEMD_UNITS");
    std::string unit = units ? test::ReadFile(std::string(units) + "/sorvane-check@.service") : "";
    const std::size_t at = unit.find("\nExecStart=");
    EXPECT_NE(at, std::string::npos) << unit;
    // 11 is the length of "\nExecStart=". The substring runs from just after it to the next
    // newline: start at+11, length (end - at - 11).
    std::istringstream line(unit.substr(at + 11, unit.find('\n', at + 1) - at - 11));
    std::vector<std::string> args;
    for (std::string word; line >> word;) args.push_back(word == "%I" ? account : word);
    EXPECT_EQ(args.at(0), "sorvane-check");
    args.erase(args.begin());
    return args;
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(NotifyConsoleTest, TheTimersRunMailsAndPostsTheItemsThatDroppedOut) {
    Home home;
    test::SmtpSink mail;
    const test::HookReceiver hooks({{"/wecom", {200, R"({"errcode":0,"errmsg":"ok"})"}}});
    ASSERT_TRUE(mail.ok());
    home.Notify(
        {{"mail",
          {{"url", mail.Url()},
           {"from", "sorvane@example.com"},
           {"to", {"店长@example.com", "boss@example.com"}}}},
         {"webhooks",
          {{{"url", hooks.Url("/wecom")}, {"kind", "wecom"}}, {{"url", hooks.Url("/generic")}}}}});
    // Read before the simulator starts, so the args are fixed by the shipped unit and not by
    // anything the fixture sets.
    const std::vector<std::string> args = ServiceArgs("shop01");
    test::SimFixture sim(DroppingShop(1));
    ASSERT_TRUE(sim.ok());
    // The marketplace through its proxy, the receivers directly (set after the simulator,
    // which clears it).
    ScopedEnv direct;
    direct.Set("no_proxy", "127.0.0.1");
    // The first run only records a baseline with DroppingShop(1); the changed catalog comes before
    // the second run.
    const ConsoleRun first = test::RunConsole(home.Dir(), args);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(mail.Mails().empty());  // nothing to report: nothing sent
    EXPECT_TRUE(hooks.Posts("/wecom").empty());

    const std::string catalog = sim.dir().path() + "catalog.json";
    // Written to a side file and then renamed over the catalog. The rename replaces it in one
    // step, so the running simulator reads either the old file or the new one, never a
    // half-written one.
    ASSERT_TRUE(test::WriteFile(catalog + ".new", DroppingShop(2)));
    ASSERT_EQ(std::rename((catalog + ".new").c_str(), catalog.c_str()), 0);
    const ConsoleRun second = test::RunConsole(home.Dir(), args);
    // Status 1 here marks a run whose checks found items that dropped out.
    EXPECT_EQ(second.status, 1) << second.err;

    const auto mails = mail.Mails();
    // One mail carries both recipients, in the order given in notify.json.
    ASSERT_EQ(mails.size(), 1u) << second.err;
    EXPECT_EQ(mails[0].to, (std::vector<std::string>{"店长@example.com", "boss@example.com"}));
    EXPECT_EQ(test::MailHeader(mails[0].data, "Subject"), "shop01：2个宝贝掉出搜索");
    const std::string body = test::MailBody(mails[0].data);
    EXPECT_TRUE(Has(body,
                    "1. 乙款：排名下降 排名 第1名 → 第46名 链接 "
                    "http://item.market.test/item.htm?id=8830002\n"))
        << body;
    // Only the start of the evidence file name is checked: the profile's evidence/ folder and the
    // item id followed by a dash.
    EXPECT_TRUE(Has(body,
                    "2. 己款：该宝贝可能被屏蔽！ 排名 第1名 → 未找到 链接 "
                    "http://item.market.test/item.htm?id=8830006 搜索结果页 " +
                        home.ProfileDir() + "evidence/8830006-"))
        << body;
    EXPECT_FALSE(Has(body, "丙款")) << body;  // off the shelf: no longer in the list
    // 2 normal + 0 duplicate + 1 blocked + 0 failed = 3 checked. The one rank drop (乙款) is counted
    // among the 2 normal, not added on top.
    EXPECT_TRUE(Has(body,
                    "检测了 3 个宝贝：状态正常 2，宝贝名称重复 0，可能被屏蔽 1，检测失败 0，"
                    "排名下降 1。\n"))
        << body;

    const auto wecom = hooks.Posts("/wecom");
    ASSERT_EQ(wecom.size(), 1u);
    // Parsing without exceptions gives a discarded value for a malformed body instead of throwing.
    // The generic post is checked with is_object below before use.
    const json robot = json::parse(wecom[0].body, nullptr, false);
    EXPECT_EQ(robot.at("msgtype"), "text");
    // The WeCom text is the mail's subject, a blank line, then exactly the mail body.
    EXPECT_EQ(robot.at("text").at("content"), "shop01：2个宝贝掉出搜索\n\n" + body);
    const auto generic = hooks.Posts("/generic");
    ASSERT_EQ(generic.size(), 1u);
    const json run = json::parse(generic[0].body, nullptr, false);
    ASSERT_TRUE(run.is_object()) << generic[0].body;
    EXPECT_EQ(run.at("items")[0].at("item_id"), "8830002");
    EXPECT_EQ(run.at("items")[1].at("link"), "http://item.market.test/item.htm?id=8830006");

    // The history: both runs started by the timer, the second's messages kept with it.
    EXPECT_EQ(Column(home.History(), "SELECT \"trigger\" FROM runs ORDER BY id"),
              (std::vector<std::string>{"scheduled", "scheduled"}));
    // Only the newest run's alerts: one mail and two webhooks, each delivered on its first
    // attempt.
    EXPECT_EQ(Column(home.History(),
                     "SELECT a.channel || ' ' || a.status || ' ' || a.attempts FROM alerts a"
                     " JOIN runs r ON r.id = a.run_id WHERE r.id = (SELECT max(id) FROM runs)"
                     " ORDER BY a.id"),
              (std::vector<std::string>{"mail sent 1", "webhook sent 1", "webhook sent 1"}));
}

TEST(NotifyConsoleTest, AFailedLoginIsAMessageAndAFailedDeliveryIsKept) {
    // A wrong password makes the login fail, so the run has a failure message to send even though
    // nothing dropped.
    Home home("wrong");
    test::SmtpSink refusing(true);
    ASSERT_TRUE(refusing.ok());
    home.Notify(
        {{"mail",
          {{"url", refusing.Url()}, {"from", "sorvane@example.com"}, {"to", {"boss@example.com"}}}},
         {"desktop", true}});
    test::SimFixture sim(DroppingShop(1));
    ASSERT_TRUE(sim.ok());
    ScopedEnv noBus;
    // The desktop channel is enabled in notify.json, but the session bus points at a socket nobody
    // serves.
    noBus.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.Dir() + "no-bus");
    const ConsoleRun run = test::RunConsole(home.Dir(), ServiceArgs("shop01"));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "提醒发送失败（邮件：boss@example.com，试了 3 次）：")) << run.err;
    // Three SMTP sessions match the "试了 3 次" in the message and the attempts column below.
    EXPECT_EQ(refusing.Sessions(), 3);
    // The failed morning is in the history, and so is the message nobody got.
    EXPECT_EQ(Column(home.History(), "SELECT outcome || ' ' || \"trigger\" FROM runs"),
              (std::vector<std::string>{"failed scheduled"}));
    EXPECT_EQ(Column(home.History(),
                     "SELECT channel || ' ' || status || ' ' || attempts || ' ' || "
                     "subject FROM alerts WHERE run_id IS NOT NULL"),
              (std::vector<std::string>{"mail failed 3 shop01：登录失败，本次未检测"}));
}

// Stopped while a mail server that never answers holds the message: the program ends at
// once, and the message is kept as not sent because it ended.
TEST(NotifyConsoleTest, ASignalEndsASendThatHangsAndKeepsTheMessage) {
    // The wrong password again gives the run a message to send, and the silent port holds that
    // send open.
    Home home("wrong");
    test::SilentPort silent;
    ASSERT_TRUE(silent.ok());
    home.Notify({{"mail",
                  {{"url", "smtp://127.0.0.1:" + std::to_string(silent.port())},
                   {"from", "sorvane@example.com"},
                   {"to", {"boss@example.com"}}}}});
    test::SimFixture sim(DroppingShop(1));
    ASSERT_TRUE(sim.ok());
    test::ConsoleProcess process(home.Dir(), ServiceArgs("shop01"));
    ASSERT_TRUE(process.Started());
    // Signalling before the connection reaches the port would stop the run somewhere other than
    // inside the send.
    ASSERT_TRUE(silent.Reached(std::chrono::seconds(60)));
    const auto stopped = std::chrono::steady_clock::now();
    process.Signal(SIGTERM);
    const ConsoleRun run = process.Wait(60);
    // The program must end within 3 seconds of SIGTERM, well under the 60 seconds Wait allows,
    // showing the hung send did not hold it.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(3));
    // 130 is the status the run ends with after the signal here, distinct from the login failure's
    // 2.
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_TRUE(
        Has(run.err, "提醒发送失败（邮件：boss@example.com，试了 1 次）：程序退出，提醒未能发出"))
        << run.err;
    EXPECT_EQ(
        Column(home.History(), "SELECT channel || ' ' || status || ' ' || answer FROM alerts"),
        (std::vector<std::string>{"mail failed 程序退出，提醒未能发出"}));
}

TEST(NotifyConsoleTest, StatusesOfAScheduleThatCannotWork) {
    Home home("pw");
    test::SmtpSink mail;
    ASSERT_TRUE(mail.ok());
    // No stored items and no --download: told, and not "all normal".
    const ConsoleRun empty = test::RunConsole(home.Dir(), {"--account", "shop01"});
    EXPECT_EQ(empty.status, 2) << empty.err;
    EXPECT_TRUE(Has(empty.out, "请与 --download 一起运行")) << empty.out;

    // --notify insists on a channel; a refused file is status 3 and names its key, unless
    // the run was told not to notify.
    const ConsoleRun none = test::RunConsole(home.Dir(), {"--account", "shop01", "--notify"});
    EXPECT_EQ(none.status, 3);
    EXPECT_TRUE(Has(none.err, "没有设置提醒方式")) << none.err;
    // "port" is not an accepted key under "mail". The error names the file path and the dotted key
    // "mail.port".
    home.Notify({{"mail", {{"url", mail.Url()}, {"from", "a@b"}, {"to", {"c@d"}}, {"port", 25}}}});
    const ConsoleRun refused = test::RunConsole(home.Dir(), {"--account", "shop01"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_TRUE(Has(refused.err, home.NotifyPath() + " 中有未知的设置项 \"mail.port\""))
        << refused.err;
    // With --no-notify the bad file does not decide the outcome. The run ends with the empty
    // profile's status 2 instead.
    const ConsoleRun ignored = test::RunConsole(home.Dir(), {"--account", "shop01", "--no-notify"});
    EXPECT_EQ(ignored.status, 2) << ignored.err;

    // The test button of the console: a sample on each channel, its answer on the screen.
    home.Notify({{"mail", {{"url", mail.Url()}, {"from", "a@b"}, {"to", {"c@d"}}}}});
    // None of the earlier runs sent mail, so the one mail counted below is the sample. Its SMTP
    // reply code 250 is echoed on stdout.
    const ConsoleRun sample = test::RunConsole(home.Dir(), {"--test-notify"});
    EXPECT_EQ(sample.status, 0) << sample.err;
    EXPECT_TRUE(Has(sample.out, "邮件（c@d）：已送达，SMTP 250")) << sample.out;
    ASSERT_EQ(mail.Mails().size(), 1u);
    EXPECT_EQ(test::MailHeader(mail.Mails()[0].data, "Subject"), "宝贝屏蔽检测：测试提醒");
}

}  // namespace
}  // namespace sorvane
