// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-check as a user runs it: a process of its own against the simulated marketplace,
// with a profile in a temporary folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/ConsoleProcess.h"
#include "profile/ProfileLock.h"
#include "support/MarketSimProcess.h"
#include "support/SimFixture.h"

namespace sorvane {
namespace {

using nlohmann::json;
using test::ConsoleRun;
using test::RunConsole;
using test::TempDir;

// Splits on newlines; a last line without one still counts, and a trailing newline adds no empty
// line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// rfind(start, 0) matches only at position 0, which makes it a prefix test; each bool adds 0 or 1.
int CountLines(const std::string& text, const std::string& start) {
    int n = 0;
    for (const std::string& line : Lines(text)) n += line.rfind(start, 0) == 0;
    return n;
}

// One value of the history file, read with SQLite itself.
std::string HistoryValue(const std::string& path, const std::string& sql) {
    // Opens the file read-only and returns the first column of the first row, or an empty string
    // when the file, the statement or the value is missing. sqlite3_finalize and sqlite3_close
    // accept null handles, so both run on every path.
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

using Accounts = std::vector<std::pair<std::string, std::string>>;

struct Item {
    std::string id, title;  // UTF-8
};

// A data folder whose profile/ holds the given accounts and items.
class ProfileFolder {
public:
    // Writes baobei.data as XML with one zhanggui element per account and the items under the
    // first account only. Values go in unescaped, so a title can carry XML character references of
    // its own.
    explicit ProfileFolder(const Accounts& accounts, const std::vector<Item>& items = {}) {
        std::filesystem::create_directories(ProfileDir());
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n";
        for (std::size_t a = 0; a < accounts.size(); ++a) {
            xml += "<zhanggui name=\"" + accounts[a].first + "\" pass=\"" + accounts[a].second +
                   "\">\n";
            if (a == 0)
                for (const Item& item : items)
                    xml += "<baobei name=\"" + item.title +
                           "\" link=\"http://item.market.test/item.htm?id=" + item.id + "\" id=\"" +
                           item.id + "\"/>\n";
            xml += "</zhanggui>\n";
        }
        EXPECT_TRUE(test::WriteFile(Profile(), xml + "</data>\n"));
    }
    std::string Dir() const { return m_dir.path(); }
    std::string ProfileDir() const { return m_dir.path() + "profile/"; }
    std::string Profile() const { return ProfileDir() + "baobei.data"; }
    std::string History() const { return ProfileDir() + "history.sqlite"; }

private:
    TempDir m_dir;
};

// Builds the simulator's catalog: one seller shop01 with password pw, each item shielded when its
// id is listed, and faults parsed from the given JSON array.
std::string Catalog(const std::vector<Item>& items, const std::vector<std::string>& shielded,
                    const std::string& faults = "[]") {
    json list = json::array();
    for (const Item& item : items) {
        const bool hidden = std::find(shielded.begin(), shielded.end(), item.id) != shielded.end();
        list.push_back({{"id", item.id}, {"title", item.title}, {"shielded", hidden}});
    }
    json catalog = {
        {"sellers", json::array({{{"name", "shop01"}, {"password", "pw"}, {"items", list}}})},
        {"faults", json::parse(faults)}};
    return catalog.dump();
}

const std::vector<Item> kThree = {
    {"8810001", "Alpha Lamp"}, {"8810002", "Beta Vase 蓝色"}, {"8810003", "Gamma Cup"}};

// Uses the simulator's own catalog. --download first fills the profile from the market, and the 52
// items include two shielded and two duplicate titles.
TEST(ConsoleTest, DownloadsAndChecksTheDemoShopWithCsvAndJson) {
    test::SimFixture sim;
    ASSERT_TRUE(sim.ok());
    ProfileFolder folder(Accounts{{"小雨服饰", "xiaoyu123"}, {"demo_seller", "demo"}});
    const std::string csv = folder.Dir() + "results.csv";
    const ConsoleRun run =
        RunConsole(folder.Dir(), {"--download", "--account", "小雨服饰", "--csv", csv, "--json",
                                  "--profile-dir", folder.ProfileDir()});
    // Status 1 here goes with a finished run whose verdicts include shielded items.
    EXPECT_EQ(run.status, 1) << run.err;

    // Standard output: nothing but one JSON object per verdict.
    std::map<std::string, std::string> verdicts;
    for (const std::string& line : Lines(run.out)) {
        // Parsing without exceptions yields a discarded value on bad input, which the is_object
        // check then reports along with the line.
        const json v = json::parse(line, nullptr, false);
        ASSERT_TRUE(v.is_object()) << line;
        EXPECT_EQ(v.at("account"), "小雨服饰");
        EXPECT_FALSE(v.at("title").get<std::string>().empty());
        // checked_at has a fixed 20-character timestamp form; a later test checks that it ends in
        // Z.
        EXPECT_EQ(v.at("checked_at").get<std::string>().size(), 20u);
        const std::string verdict = v.at("verdict");
        verdicts[v.at("item_id")] = verdict;
        // Page and position exist only for items found in the search, whether normal or duplicate;
        // evidence exists only for shielded ones.
        const bool found = verdict == "normal" || verdict == "duplicate";
        EXPECT_EQ(v.at("page").is_number(), found) << line;
        EXPECT_EQ(v.at("position").is_number(), found) << line;
        EXPECT_EQ(v.at("evidence").is_string(), verdict == "shielded") << line;
    }
    // There are 52 distinct ids with one verdict each.
    ASSERT_EQ(verdicts.size(), 52u);
    for (int n = 1; n <= 52; ++n) {
        char id[16];
        // Ids are 5201847300 followed by two digits, so n = 8 gives 520184730008.
        std::snprintf(id, sizeof id, "5201847300%02d", n);
        const std::string expected = n == 8 || n == 32    ? "shielded"
                                     : n == 47 || n == 48 ? "duplicate"
                                                          : "normal";
        EXPECT_EQ(verdicts[id], expected) << id;
    }
    // With --json the summary goes to standard error.
    EXPECT_NE(run.err.find("小雨服饰：检测完毕！掉出搜索0个，恢复0个。可能被屏蔽2，名称重复2，"
                           "检测失败0，正常48。"),
              std::string::npos)
        << run.err;

    // The CSV: the window's export of the same rows.
    const std::string bytes = test::ReadFile(csv);
    // The CSV starts with a UTF-8 byte order mark and the header line ending in CRLF.
    ASSERT_EQ(bytes.rfind("\xEF\xBB\xBF宝贝名,宝贝状态,宝贝ID,宝贝连接,搜索位置,排名变化,上次状态,"
                          "检测时间\r\n",
                          0),
              0u);
    // There are 53 line ends: the header plus one row per verdict.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 53);
    EXPECT_NE(bytes.find(",该宝贝可能被屏蔽！,520184730008,"), std::string::npos);
    EXPECT_NE(bytes.find(",宝贝名称重复！,520184730047,"), std::string::npos);
    EXPECT_NE(bytes.find(",状态正常,520184730001,http://item.market.test/"), std::string::npos);
    // At least one row shows its search position in the page-then-place form.
    EXPECT_NE(bytes.find(",第1页第"), std::string::npos);

    // The download reached the profile, the verdicts the history.
    EXPECT_NE(test::ReadFile(folder.Profile()).find("520184730052"), std::string::npos);
    // All 52 verdicts reached the history, and the run was recorded as finished.
    EXPECT_EQ(HistoryValue(folder.History(), "SELECT count(*) FROM verdicts"), "52");
    EXPECT_EQ(HistoryValue(folder.History(), "SELECT outcome FROM runs"), "finished");

    // Every account, quietly: the summary lines only, the highest status of the two.
    const ConsoleRun all = RunConsole(folder.Dir(), {"--all-accounts", "--download", "--quiet",
                                                     "--profile-dir", folder.ProfileDir()});
    EXPECT_EQ(all.status, 1) << all.err;
    const auto lines = Lines(all.out);
    // With --quiet, standard output holds only the two summary lines, one per account, with the
    // profile's first account first.
    ASSERT_EQ(lines.size(), 2u) << all.out;
    EXPECT_EQ(lines[0].rfind("小雨服饰：检测完毕！", 0), 0u);
    EXPECT_EQ(lines[1],
              "demo_seller：检测完毕！掉出搜索0个，恢复0个。可能被屏蔽0，名称重复0，检测失败0，"
              "正常6。");
    EXPECT_EQ(all.err, "");
}

// One profile is checked three times against changing catalogs, each stage with a simulator of its
// own. The alert command receives the alert on standard input, and cat saves it to alert.json.
TEST(ConsoleTest, AnItemShieldedBetweenTwoRunsIsNamedAndAlerted) {
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, kThree);
    const std::string alert = folder.Dir() + "alert.json";
    const std::vector<std::string> args = {"--account",       "shop01",
                                           "--profile-dir",   folder.ProfileDir(),
                                           "--alert-command", "cat > '" + alert + "'"};
    {
        // Stage 1 has all three items visible; this run becomes the previous state for stage 2.
        test::SimFixture sim(Catalog(kThree, {}));
        ASSERT_TRUE(sim.ok());
        const ConsoleRun first = RunConsole(folder.Dir(), args);
        EXPECT_EQ(first.status, 0) << first.err;
        EXPECT_FALSE(std::filesystem::exists(alert));  // nothing to alert of
    }
    {
        // In stage 2, 8810002 is shielded, so it drops out of the search.
        test::SimFixture sim(Catalog(kThree, {"8810002"}));
        ASSERT_TRUE(sim.ok());
        std::vector<std::string> withCsv = args;
        withCsv.insert(withCsv.end(), {"--csv", folder.Dir() + "second.csv"});
        const ConsoleRun second = RunConsole(folder.Dir(), withCsv);
        EXPECT_EQ(second.status, 1) << second.err;
        EXPECT_NE(second.out.find("\n  掉出搜索：8810002 Beta Vase 蓝色\n"), std::string::npos)
            << second.out;
        const json sent = json::parse(test::ReadFile(alert), nullptr, false);
        EXPECT_EQ(sent.at("subject"), "shop01：1个宝贝掉出搜索");
        EXPECT_NE(sent.at("text").get<std::string>().find(
                      "1. Beta Vase 蓝色：该宝贝可能被屏蔽！ 排名 第1名 → 未找到 链接 "
                      "http://item.market.test/item.htm?id=8810002"),
                  std::string::npos)
            << sent.dump();
        // subject and text are checked above as text. The remaining fields must match exactly,
        // with empty returned and demoted lists.
        json rest = sent;
        rest.erase("subject");
        rest.erase("text");
        EXPECT_EQ(rest, json::parse(R"({"account": "shop01", "failure": null, "returned": [],
            "demoted": [],
            "dropped": [{"item_id": "8810002", "title": "Beta Vase 蓝色",
                         "verdict": "shielded", "previous": "normal"}]})"));
        // In the CSV, the dropped row has empty position and rank-change columns, followed by its
        // previous status.
        EXPECT_NE(test::ReadFile(folder.Dir() + "second.csv")
                      .find("Beta Vase 蓝色,该宝贝可能被屏蔽！,8810002,"
                            "http://item.market.test/item.htm?id=8810002,,,状态正常,"),
                  std::string::npos);
    }
    {
        // In stage 3 the item is visible again.
        test::SimFixture sim(Catalog(kThree, {}));
        ASSERT_TRUE(sim.ok());
        // The stage-2 alert is removed so that the existence check below concerns this run only.
        std::filesystem::remove(alert);
        const ConsoleRun third = RunConsole(folder.Dir(), args);
        EXPECT_EQ(third.status, 0) << third.err;
        EXPECT_NE(third.out.find("\n  重新出现：8810002 Beta Vase 蓝色\n"), std::string::npos)
            << third.out;
        EXPECT_FALSE(std::filesystem::exists(alert));  // a return alone alerts no one
    }
}

// A title that holds control characters (an old profile's) can neither colour the terminal
// nor forge a line of its own: every control character the console writes is its own.
TEST(ConsoleTest, TitlesNeverWriteControlCharacters) {
    // The profile title carries XML references to escape, newline, carriage return and tab, with a
    // forged progress prefix after the newline; the catalog holds plain titles.
    const std::vector<Item> items = {{"8810001", "Alpha&#27;[31mLamp&#10;[2/2] forged&#13;&#9;x"},
                                     {"8810002", "Beta Vase"}};
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, items);
    test::SimFixture sim(Catalog({{"8810001", "Alpha Lamp"}, {"8810002", "Beta Vase"}}, {}));
    ASSERT_TRUE(sim.ok());
    // Both output modes are checked; in JSON mode rows also go to standard output.
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"--account", "shop01", "--profile-dir",
                                         folder.ProfileDir()};
        if (json) args.push_back("--json");
        const ConsoleRun run = RunConsole(folder.Dir(), args);
        // Every byte of both streams must be printable apart from the newline: no byte below 0x20
        // except newline, and no 0x7F.
        for (const std::string* text : {&run.out, &run.err})
            for (const char c : *text)
                EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F)
                    << static_cast<int>(c) << " in " << *text;
        // Only the real progress line for the second of two items starts with [2/2]; the forged
        // text did not become a line.
        EXPECT_EQ(CountLines(run.err, "[2/2]"), 1) << run.err;
        if (json) {
            // Two items give two JSON lines, so the title's newline did not split an object.
            EXPECT_EQ(Lines(run.out).size(), 2u) << run.out;
        }
    }
}

// Six items of shop01 and other shops' items sharing two of their titles. Stage 1: all on
// sale and first in their searches; stage 2: 乙款 behind 45 others, 丙款 off the shelf, 丁款
// deleted, 戊款 retitled, 己款 shielded; stage 3: 甲款 behind 45 others, 乙款 first again,
// 己款 back.
std::string CausesCatalog(int stage) {
    // 45 items of other shops for each of two titles, enough to push an item of shop01 behind them
    // all.
    json filler = json::array();
    for (int i = 0; i < 45; ++i) {
        filler.push_back({{"id", std::to_string(990000001000 + i)}, {"title", "甲款 别家"}});
        filler.push_back({{"id", std::to_string(990000002000 + i)}, {"title", "乙款 别家"}});
    }
    const auto item = [](const char* id, const char* title) {
        return json{{"id", id}, {"title", title}, {"rank", -1}};
    };
    json items =
        json::array({item("8820001", "甲款"), item("8820002", "乙款"), item("8820003", "丙款"),
                     item("8820004", "丁款"), item("8820005", "戊款"), item("8820006", "己款")});
    // From stage 2 on, 丙款 is off the shelf, 丁款 deleted and 戊款 retitled, and they stay so in stage
    // 3.
    if (stage >= 2) {
        items[2]["status"] = "delisted";
        items[3]["status"] = "removed";
        items[4]["new_title"] = "庚款";
    }
    // Only in stage 2 are 乙款's rank changed and 己款 shielded; stage 3 undoes both.
    if (stage == 2) {
        items[1]["rank"] = 1;
        items[5]["shielded"] = true;
    }
    if (stage == 3) items[0]["rank"] = 1;
    return json{
        {"sellers", json::array({{{"name", "shop01"}, {"password", "pw"}, {"items", items}}})},
        {"filler", filler}}
        .dump();
}

// Six items are checked in three stages against one simulator whose catalog is swapped between
// runs. Each verdict cause is checked, along with which causes raise the alarm.
TEST(ConsoleTest, EachMissTellsItsCauseAndOnlyShieldedAndDemotedItemsRaiseTheAlarm) {
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, {{"8820001", "甲款"},
                                                      {"8820002", "乙款"},
                                                      {"8820003", "丙款"},
                                                      {"8820004", "丁款"},
                                                      {"8820005", "戊款"},
                                                      {"8820006", "己款"}});
    const std::string alert = folder.Dir() + "alert.json";
    const std::vector<std::string> args = {"--account",
                                           "shop01",
                                           "--json",
                                           "--profile-dir",
                                           folder.ProfileDir(),
                                           "--alert-command",
                                           "cat > '" + alert + "'"};
    // Maps each JSON line of standard output by its item_id.
    const auto objects = [](const ConsoleRun& run) {
        std::map<std::string, json> byId;
        for (const std::string& line : Lines(run.out)) {
            json v = json::parse(line, nullptr, false);
            byId[v.value("item_id", "")] = v;
        }
        return byId;
    };
    test::SimFixture sim(CausesCatalog(1));
    ASSERT_TRUE(sim.ok());
    const ConsoleRun first = RunConsole(folder.Dir(), args);
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(objects(first).at("8820002").at("rank_change"), nullptr);  // no rank before

    // The new catalog is written beside the old one and renamed into place, so the running
    // simulator never reads a half-written file.
    const auto moveTo = [&](int stage) {
        const std::string path = sim.dir().path() + "catalog.json";
        ASSERT_TRUE(test::WriteFile(path + ".new", CausesCatalog(stage)));
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    };
    moveTo(2);
    const ConsoleRun second = RunConsole(folder.Dir(), args);
    EXPECT_EQ(second.status, 1) << second.err;
    auto got = objects(second);
    ASSERT_EQ(got.size(), 6u) << second.out;
    const json reasonless = nullptr;
    // Worked example: 乙款 behind 45 others has rank 46, shown as page 2, position 6, so a page
    // holds 40. Its change is 1 − 46 = −45, and it counts as demoted.
    const struct {
        const char* id;
        const char* verdict;
        json page, position, rank, searchedPages, rankChange;
        bool demoted;
    } want[] = {
        {"8820001", "normal", 1, 1, 1, 1, 0, false},
        {"8820002", "normal", 2, 6, 46, 2, -45, true},
        {"8820003", "delisted", nullptr, nullptr, nullptr, 1, nullptr, false},
        {"8820004", "removed", nullptr, nullptr, nullptr, 1, nullptr, false},
        {"8820005", "title_changed", nullptr, nullptr, nullptr, 1, nullptr, false},
        {"8820006", "shielded", nullptr, nullptr, nullptr, 1, nullptr, false},
    };
    for (const auto& w : want) {
        const json& v = got.at(w.id);
        SCOPED_TRACE(v.dump());
        EXPECT_EQ(v.at("verdict"), w.verdict);
        EXPECT_EQ(v.at("page"), w.page);
        EXPECT_EQ(v.at("position"), w.position);
        EXPECT_EQ(v.at("rank"), w.rank);
        EXPECT_EQ(v.at("searched_pages"), w.searchedPages);
        EXPECT_EQ(v.at("rank_change"), w.rankChange);
        EXPECT_EQ(v.at("demoted"), w.demoted);
        // No row of this run is a failure, so every reason is null.
        EXPECT_EQ(v.at("reason"), reasonless);
        EXPECT_EQ(v.at("checked_at").get<std::string>().back(), 'Z');
        EXPECT_EQ(v.at("evidence").is_string(), std::string(w.verdict) == "shielded");
    }
    // The summary counts every cause; only the shielded and the demoted item are named.
    EXPECT_NE(second.err.find("可能被屏蔽1，名称重复0，检测失败0，正常2，标题已修改1，已下架1，"
                              "已删除1，排名下降1。"),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("  掉出搜索：8820006 己款\n"), std::string::npos);
    EXPECT_NE(second.err.find("  排名下降：8820002 乙款（第1名 → 第46名）\n"), std::string::npos);
    // Lines starting with two spaces are the named items, so this allows no third.
    EXPECT_EQ(CountLines(second.err, "  "), 2) << second.err;
    // Each row's line tells how it moved.
    EXPECT_NE(second.err.find("] 状态正常 第2页第6位 ↓45 8820002 乙款\n"), std::string::npos);
    EXPECT_NE(second.err.find("] 状态正常 第1页第1位 持平 8820001 甲款\n"), std::string::npos);
    // The alert lists 己款 as dropped and 乙款 as demoted, with its old and new rank.
    const json sent = json::parse(test::ReadFile(alert), nullptr, false);
    EXPECT_EQ(sent.at("dropped").size(), 1u);
    EXPECT_EQ(sent.at("dropped")[0].at("item_id"), "8820006");
    EXPECT_EQ(sent.at("demoted"), json::parse(R"([{"item_id": "8820002", "title": "乙款",
                                                   "rank": 46, "previous_rank": 1}])"));

    // A demotion alone is an alarm too; the seller's own threshold does not spare a fall off
    // the first page.
    std::filesystem::remove(alert);
    // In stage 3, 甲款 falls from rank 1 to 46, onto page 2, while 乙款 returns to 1 and 己款 is visible
    // again.
    moveTo(3);
    std::vector<std::string> lenient = args;
    // A threshold of 100 places would pass a 45-place fall, yet leaving page 1 still counts as
    // demoted.
    lenient.insert(lenient.end(), {"--demotion-threshold", "100"});
    const ConsoleRun third = RunConsole(folder.Dir(), lenient);
    EXPECT_EQ(third.status, 1) << third.err;
    got = objects(third);
    EXPECT_EQ(got.at("8820001").at("demoted"), true);
    // 乙款 moved from 46 to 1, a change of 46 − 1 = 45.
    EXPECT_EQ(got.at("8820002").at("rank_change"), 45);
    EXPECT_EQ(got.at("8820006").at("rank_change"), 0);  // compared with its rank before the miss
    EXPECT_EQ(got.at("8820003").at("verdict"), "delisted");
    EXPECT_TRUE(std::filesystem::exists(alert));
}

// Seven items are all refused by a search fault, so the run stops as failed. An alert still goes
// out, with an empty dropped list and the failure text.
TEST(ConsoleTest, AFailedRunRunsTheAlertAndAFailingAlertIsStatusTwo) {
    std::vector<Item> items = kThree;
    for (int i = 4; i <= 7; ++i)
        items.push_back({"881000" + std::to_string(i), "Item " + std::to_string(i)});
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, items);
    // Every search refused: the run stops itself as failed.
    test::SimFixture sim(Catalog(items, {}, R"([{"path": "/search", "status": 503}])"));
    ASSERT_TRUE(sim.ok());
    const std::string alert = folder.Dir() + "alert.json";
    const ConsoleRun told =
        RunConsole(folder.Dir(), {"--account", "shop01", "--profile-dir", folder.ProfileDir(),
                                  "--alert-command", "cat > '" + alert + "'", "--json"});
    EXPECT_EQ(told.status, 2) << told.err;
    // Every failed row says why.
    ASSERT_FALSE(Lines(told.out).empty());
    for (const std::string& line : Lines(told.out)) {
        const json v = json::parse(line, nullptr, false);
        ASSERT_TRUE(v.is_object()) << line;
        EXPECT_EQ(v.at("reason"), "搜索网站出错（HTTP 503）") << line;
    }
    // Only one reason appears in the history, the same one the rows show.
    EXPECT_EQ(HistoryValue(folder.History(), "SELECT DISTINCT reason FROM verdicts"),
              "搜索网站出错（HTTP 503）");
    const json sent = json::parse(test::ReadFile(alert), nullptr, false);
    ASSERT_TRUE(sent.is_object()) << told.err;
    EXPECT_TRUE(sent.at("dropped").empty());
    EXPECT_NE(sent.at("failure").get<std::string>().find("搜索网站连续多次没有返回搜索结果"),
              std::string::npos);

    // An alert command that exits 7, and one whose shell kills itself, both count as a failed
    // alert: status 2 and a message on standard error.
    for (const char* command : {"cat > /dev/null; exit 7", "sleep 0; kill -9 $$"}) {
        SCOPED_TRACE(command);
        const ConsoleRun failing =
            RunConsole(folder.Dir(), {"--download", "--account", "shop01", "--profile-dir",
                                      folder.ProfileDir(), "--alert-command", command});
        EXPECT_EQ(failing.status, 2) << failing.err;
        EXPECT_NE(failing.err.find("报警命令失败"), std::string::npos) << failing.err;
        // The run's own failure is still reported on standard output. With the first run, that
        // makes three failed runs in the history.
        EXPECT_NE(failing.out.find("失败：搜索网站连续多次"), std::string::npos) << failing.out;
    }
    // The run's verdicts reached the history all the same.
    EXPECT_EQ(HistoryValue(folder.History(), "SELECT count(*) FROM runs WHERE outcome = 'failed'"),
              "3");
}

// In the first run only the search for Gamma fails. --only-failed then rechecks just that row, and
// a third run finds nothing left to recheck.
TEST(ConsoleTest, OnlyFailedRechecksTheRowsWhoseLastSearchFailed) {
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, kThree);
    {
        test::SimFixture sim(
            Catalog(kThree, {}, R"([{"path": "/search", "query": "Gamma", "status": 500}])"));
        ASSERT_TRUE(sim.ok());
        const ConsoleRun first = RunConsole(
            folder.Dir(), {"--account", "shop01", "--profile-dir", folder.ProfileDir(), "--json"});
        EXPECT_EQ(first.status, 2) << first.err;
        // The expected text depends on the console writing these keys in this order, with no
        // spaces between them.
        EXPECT_NE(first.out.find(R"("item_id":"8810003","page":null,"position":null,"rank":null,)"
                                 R"("rank_change":null,"reason":"搜索网站出错（HTTP 500）",)"
                                 R"("searched_pages":null,)"
                                 R"("title":"Gamma Cup","verdict":"failed")"),
                  std::string::npos)
            << first.out;
    }
    test::SimFixture sim(Catalog(kThree, {}));
    ASSERT_TRUE(sim.ok());
    const std::vector<std::string> args = {"--account", "shop01",        "--only-failed",
                                           "--json",    "--profile-dir", folder.ProfileDir()};
    const ConsoleRun again = RunConsole(folder.Dir(), args);
    EXPECT_EQ(again.status, 0) << again.err;
    const auto lines = Lines(again.out);
    ASSERT_EQ(lines.size(), 1u) << again.out;
    EXPECT_EQ(json::parse(lines[0]).at("item_id"), "8810003");
    EXPECT_EQ(json::parse(lines[0]).at("verdict"), "normal");

    // After the recheck succeeded nothing is left: status 0, empty standard output, and a notice
    // on standard error.
    const ConsoleRun none = RunConsole(folder.Dir(), args);
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("shop01：没有上次检测失败的宝贝。"), std::string::npos) << none.err;
}

// 60 items with a 200 ms value passed through SORVANE_CHECK_PAUSE_MS make the run slow enough to
// interrupt partway, once with each signal.
TEST(ConsoleTest, CtrlCStopsTheRunAndKeepsEveryVerdictReached) {
    std::vector<Item> items;
    for (int i = 10; i < 70; ++i)
        items.push_back({"88200" + std::to_string(i), "Item " + std::to_string(i)});
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, items);
    test::SimFixture sim(Catalog(items, {}));
    ASSERT_TRUE(sim.ok());
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        test::ConsoleProcess process(
            folder.Dir(), {"--account", "shop01", "--profile-dir", folder.ProfileDir()}, 200);
        ASSERT_TRUE(process.Started());
        // Waits up to 1000 × 10 ms = 10 s for four progress lines, each starting with [.
        for (int i = 0; i < 1000 && CountLines(process.ErrSoFar(), "[") < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        process.Signal(signal);
        const ConsoleRun run = process.Wait(30);
        // Status 130 for SIGTERM as well shows the program ends itself with 130; ending by the
        // signal would give 128 + 15 = 143.
        EXPECT_EQ(run.status, 130) << run.err;
        const int printed = CountLines(run.err, "[");
        EXPECT_GE(printed, 4);
        EXPECT_LT(printed, 60);
        // Every progress line printed has its verdict stored under the latest run, which is
        // recorded as stopped.
        const std::string runId = HistoryValue(folder.History(), "SELECT max(id) FROM runs");
        EXPECT_EQ(
            HistoryValue(folder.History(), "SELECT count(*) FROM verdicts WHERE run_id = " + runId),
            std::to_string(printed));
        EXPECT_EQ(HistoryValue(folder.History(), "SELECT outcome FROM runs WHERE id = " + runId),
                  "stopped");
        EXPECT_NE(run.out.find("检测已中断"), std::string::npos) << run.out;
    }
}

// Each bad command line or broken setting must end with status 3, nothing on standard output and
// exactly one error line, and must leave every profile as it was.
TEST(ConsoleTest, BadInputIsOneLineAndStatusThreeAndChangesNothing) {
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, kThree);
    const std::string profile = test::ReadFile(folder.Profile());
    const std::string p = folder.ProfileDir();
    TempDir other;
    // baobei.data is made as a folder, so the profile cannot be read.
    std::filesystem::create_directories(other.path() + "profile/baobei.data");  // a folder
    TempDir lossy;
    std::filesystem::create_directories(lossy.path() + "profile");
    // This profile reads, but with --download the case below expects saving it to fail.
    test::WriteFile(lossy.path() + "profile/baobei.data",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data><zhanggui name=\"shop01\" "
                    "pass=\"p\xF0\x9F\x98\x80\"/></data>\n");
    ProfileFolder typo(Accounts{{"shop01", "pw"}}, kThree);
    // settings.json lies beside profile/, so a misspelt key and a badly typed value are each
    // refused.
    test::WriteFile(typo.Dir() + "settings.json", R"({"histroy_days": 30})");
    ProfileFolder badValue(Accounts{{"shop01", "pw"}}, kThree);
    test::WriteFile(badValue.Dir() + "settings.json", R"({"history_days": "half a year"})");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "未知的选项：--bogus"},
        {{"--profile-dir", p}, "--all-accounts"},
        {{"--account"}, "缺少参数"},
        {{"--account", "shop01", "--demotion-threshold", "0", "--profile-dir", p}, "正整数"},
        {{"--account", "shop01", "--demotion-threshold=5x", "--profile-dir", p}, "正整数"},
        {{"--account", "shop01", "--all-accounts", "--profile-dir", p}, "不能同时使用"},
        {{"--account", "无此人", "--profile-dir", p}, "配置文件中没有这个用户：无此人"},
        {{"--account", "shop01", "--profile-dir", folder.Dir() + "missing/profile"},
         "无法读取配置文件"},
        {{"--account", "shop01", "--profile-dir", other.path() + "profile"}, "无法读取配置文件"},
        {{"--account", "shop01", "--profile-dir", folder.Dir()}, "名为 profile 的文件夹"},
        {{"--download", "--account", "shop01", "--profile-dir", lossy.path() + "profile"},
         "配置文件无法保存"},
        {{"--account", "shop01", "--profile-dir", p, "--csv", folder.Dir() + "no/dir/x.csv"},
         "无法写入 CSV 文件"},
        {{"--account", "shop01", "--profile-dir", p, "--csv", folder.Dir()}, "无法写入 CSV 文件"},
        // The file is there; what stops the export is that it cannot be written or replaced.
        {{"--account", "shop01", "--profile-dir", p, "--csv", "/proc/version"},
         geteuid() == 0 ? "/proc/version：所在文件夹 /proc 不能新建文件"
                        : "/proc/version：Permission denied"},
        {{"--account", "shop01", "--profile-dir", p, "--alert-command", "no-such-alert-tool -x"},
         "找不到报警命令：no-such-alert-tool -x"},
        {{"--check-history", "--account", "shop01", "--profile-dir", p},
         "--check-history 只与 --profile-dir 一起使用"},
        {{"--account", "shop01", "--profile-dir", typo.ProfileDir()},
         "settings.json 中有未知的设置项 \"histroy_days\""},
        {{"--account", "shop01", "--profile-dir", badValue.ProfileDir()},
         "设置项 \"history_days\" 的值无效"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // Every case runs against the shared folder, so its profile must still be unchanged at the
        // end.
        const ConsoleRun run = RunConsole(folder.Dir(), c.args);
        EXPECT_EQ(run.status, 3);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("sorvane-check: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // None of the refused runs changed the profile or created a history file.
    EXPECT_EQ(test::ReadFile(folder.Profile()), profile);
    EXPECT_FALSE(std::filesystem::exists(folder.History()));
    EXPECT_FALSE(std::filesystem::exists(lossy.path() + "profile/history.sqlite"));
    EXPECT_FALSE(std::filesystem::exists(typo.History()));
}

// A profile that a download could not save to is told once, before any account signs in,
// naming what stands in the way.
TEST(ConsoleTest, AProfileThatCannotTakeADownloadIsToldBeforeSigningIn) {
    // With two accounts and --download, the profile is checked before either account signs in, so
    // a single error line is all that is printed.
    ProfileFolder folder(Accounts{{"shop01", "pw"}, {"shop02", "pw"}}, kThree);
    const std::vector<std::string> args = {"--download", "--all-accounts", "--profile-dir",
                                           folder.ProfileDir()};
    {
        // Another program holds the lock for longer than any save takes.
        ProfileLock held(folder.Profile());
        ASSERT_TRUE(held.Held());
        const ConsoleRun run = RunConsole(folder.Dir(), args);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        // The message names the lock file beside the profile.
        EXPECT_NE(run.err.find(folder.Profile() + ".lock"), std::string::npos) << run.err;
    }
    if (geteuid() == 0) GTEST_SKIP() << "a folder is never read-only to root";
    // With read and search permission only, the folder can be listed but no file can be created in
    // it.
    std::filesystem::permissions(folder.ProfileDir(), std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::owner_exec);
    const ConsoleRun run = RunConsole(folder.Dir(), args);
    // Write permission comes back before any expectation, so the temporary folder can be removed
    // afterwards.
    std::filesystem::permissions(folder.ProfileDir(), std::filesystem::perms::owner_all);
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(folder.ProfileDir()), std::string::npos) << run.err;
}

// The whole file's check runs when asked: a sound history stays, a damaged one is moved aside.
TEST(ConsoleTest, CheckHistoryChecksTheWholeFileWhenAsked) {
    ProfileFolder folder(Accounts{{"shop01", "pw"}}, kThree);
    const std::vector<std::string> args = {"--check-history", "--profile-dir", folder.ProfileDir()};
    const ConsoleRun sound = RunConsole(folder.Dir(), args);
    EXPECT_EQ(sound.status, 0) << sound.err;
    EXPECT_NE(sound.out.find("检测历史完好"), std::string::npos) << sound.out;

    // A file whose pages past the second were overwritten: it opens, only the whole check
    // finds the damage.
    ProfileFolder broken(Accounts{{"shop01", "pw"}}, kThree);
    {
        // A table and an index over 2000 random 40-character rows make a file well over four
        // 4096-byte pages.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(broken.History().c_str(), &db), SQLITE_OK);
        sqlite3_exec(db,
                     "CREATE TABLE t(a TEXT); CREATE INDEX t_a ON t(a); WITH RECURSIVE n(i) AS "
                     "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO t "
                     "SELECT hex(randomblob(20)) FROM n;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::string bytes = test::ReadFile(broken.History());
    ASSERT_GT(bytes.size(), 4096u * 4);
    // From byte 8192 on, every 97th byte is overwritten, which leaves the first two pages, and
    // with them the file header, intact.
    for (std::size_t i = 4096 * 2; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(0xA5);
    ASSERT_TRUE(test::WriteFile(broken.History(), bytes));
    const std::vector<std::string> brokenArgs = {"--check-history", "--profile-dir",
                                                 broken.ProfileDir()};
    const ConsoleRun damaged = RunConsole(broken.Dir(), brokenArgs);
    // Status 2 means the damaged file was found and renamed aside.
    EXPECT_EQ(damaged.status, 2) << damaged.err;
    EXPECT_NE(damaged.err.find("已损坏，已改名保存为"), std::string::npos) << damaged.err;
    EXPECT_EQ(RunConsole(broken.Dir(), brokenArgs).status, 0);  // the new one is sound
}

TEST(ConsoleTest, HelpAndVersionAnswerAtOnce) {
    TempDir dir;
    const ConsoleRun help = RunConsole(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    // Help must name key options, the interrupt status 130 and the pause variable.
    for (const char* text : {"--account", "--only-failed", "130", "SORVANE_CHECK_PAUSE_MS"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    const ConsoleRun version = RunConsole(dir.path(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("sorvane-check ", 0), 0u);
}

TEST(ConsoleTest, LinksNoQt) {
    const char* exe = std::getenv("SORVANE_CHECK");
    ASSERT_NE(exe, nullptr);
    TempDir dir;
    const std::string listing = dir.path() + "ldd.txt";
    // ldd lists the shared libraries the program loads; the list must include SQLite and nothing
    // with Qt in its name.
    ASSERT_EQ(std::system(("ldd '" + std::string(exe) + "' > '" + listing + "'").c_str()), 0);
    const std::string libraries = test::ReadFile(listing);
    EXPECT_NE(libraries.find("libsqlite3"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("Qt"), std::string::npos) << libraries;
}

// The user units, checked by systemd itself where it is installed, for an account whose name
// needs escaping.
TEST(ConsoleTest, SystemdUnitsVerify) {
    // command -v fails when systemd-analyze is absent, and the test is then skipped.
    if (std::system("command -v systemd-analyze > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no systemd-analyze";
    const char* exe = std::getenv("SORVANE_CHECK");
    const char* units = std::getenv("SORVANE_SYSTEMD_UNITS");
    ASSERT_NE(exe, nullptr);
    ASSERT_NE(units, nullptr);
    TempDir dir;
    // The escaped form of 小雨服饰, as systemd-escape gives it.
    const std::string instance = "\\xe5\\xb0\\x8f\\xe9\\x9b\\xa8\\xe6\\x9c\\x8d\\xe9\\xa5\\xb0";
    std::string list;
    // The service and timer templates are copied under an instance name that needs escaping.
    for (const char* kind : {"service", "timer"}) {
        std::string unit = test::ReadFile(std::string(units) + "/sorvane-check@." + kind);
        ASSERT_FALSE(unit.empty()) << kind;
        // Verify looks for the program: the one just built stands in for the installed one.
        const std::string command = "ExecStart=sorvane-check";
        const std::size_t at = unit.find(command);
        if (at != std::string::npos)
            unit.replace(at, command.size(), "ExecStart=" + std::string(exe));
        const std::string path = dir.path() + "sorvane-check@" + instance + "." + kind;
        ASSERT_TRUE(test::WriteFile(path, unit));
        list += " '" + path + "'";
    }
    const std::string report = dir.path() + "verify.txt";
    const int rc = std::system(
        ("systemd-analyze verify --man=no" + list + " > '" + report + "' 2>&1").c_str());
    const std::string said = test::ReadFile(report);
    // Where verify cannot start its manager, the test is skipped rather than failed.
    if (rc != 0 && said.find("Failed to initialize manager") != std::string::npos)
        GTEST_SKIP() << said;
    EXPECT_EQ(rc, 0) << said;
    // Verify must print nothing, so warnings fail the test too.
    EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace sorvane
