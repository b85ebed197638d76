// SPDX-License-Identifier: GPL-3.0-or-later
// sorvane-check pointed at a marketplace by a site file alone: other hosts, other texts,
// https with a certificate authority made for the test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "console/ConsoleProcess.h"
#include "support/MarketSimProcess.h"
#include "support/SimFixture.h"
#include "support/TestCertificates.h"

namespace sorvane {
namespace {

using nlohmann::json;
using test::ConsoleRun;
using test::RunConsole;
using test::TempDir;

// A data folder whose profile holds shop01 (password pw), with `items` (XML) stored.
std::string MakeProfile(const TempDir& dir, const std::string& items = {}) {
    std::filesystem::create_directories(dir.path() + "profile");
    EXPECT_TRUE(test::WriteFile(dir.path() + "profile/baobei.data",
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
                                "<zhanggui name=\"shop01\" pass=\"pw\">" +
                                    items + "</zhanggui>\n</data>\n"));
    return dir.path() + "profile/";
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Three items, one shielded; forty items of other shops come first in the search for the
// first, which is therefore on the second result page, behind the next-page text.
std::string Catalog() {
    json filler = json::array();
    for (int i = 0; i < 40; ++i)
        filler.push_back({{"id", std::to_string(9910001 + i)},
                          {"title", "Alpha Lamp " + std::to_string(i)},
                          {"rank", -1}});
    const json items = {{{"id", "8810001"}, {"title", "Alpha Lamp"}},
                        {{"id", "8810002"}, {"title", "Beta Vase 蓝色"}, {"shielded", true}},
                        {{"id", "8810003"}, {"title", "Gamma Cup"}}};
    return json{{"sellers", {{{"name", "shop01"}, {"password", "pw"}, {"items", items}}}},
                {"filler", filler}}
        .dump();
}

json OtherSite(const std::string& caFile) {
    return {{"hosts",
             {{"login", "login.other.test"},
              {"seller", "seller.other.test"},
              {"item", "item.other.test"},
              {"search", "s.other.test"},
              {"browse", "browse.other.test"}}},
            {"tls", {"search", "item"}},
            {"ca_file", caFile},
            {"texts",
             {{"login_ok", "卖家工作台"},
              {"list_count", "全部宝贝（{n}）"},
              {"no_results", "抱歉，没有找到与之相关的商品"},
              {"next_page", "下页"}}}};
}

TEST(SiteConsoleTest, DownloadsAndChecksASiteItWasNotBuiltWith) {
    TempDir dir;
    test::TestCertificates certs;
    ASSERT_TRUE(certs.Make(dir.path(), {"s.other.test", "item.other.test"}));
    const std::string site = dir.path() + "site.json";
    ASSERT_TRUE(test::WriteFile(site, OtherSite(certs.caFile).dump()));
    test::SimFixture sim(
        Catalog(), {"--site", site, "--tls-cert", certs.certFile, "--tls-key", certs.keyFile});
    ASSERT_TRUE(sim.ok());
    const std::string profile = MakeProfile(dir);

    const ConsoleRun run = RunConsole(dir.path(), {"--site", site, "--download", "--account",
                                                   "shop01", "--json", "--profile-dir", profile});
    EXPECT_EQ(run.status, 1) << run.err;
    std::map<std::string, json> verdicts;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const json v = json::parse(line, nullptr, false);
        ASSERT_TRUE(v.is_object()) << line;
        verdicts[v.at("item_id")] = v;
    }
    ASSERT_EQ(verdicts.size(), 3u) << run.out << run.err;
    EXPECT_EQ(verdicts["8810001"].at("verdict"), "normal");
    EXPECT_EQ(verdicts["8810001"].at("page"), 2);  // behind the next-page text
    EXPECT_EQ(verdicts["8810002"].at("verdict"), "shielded");
    EXPECT_EQ(verdicts["8810003"].at("verdict"), "normal");
    EXPECT_NE(test::ReadFile(profile + "baobei.data")
                  .find("link=\"https://item.other.test/item.htm?id=8810003\""),
              std::string::npos);

    // Every request went to the file's hosts, over the file's schemes.
    int searches = 0;
    for (const test::SimRequest& r : sim.Log()) {
        const bool tls = r.url.rfind("https://s.other.test/", 0) == 0 ||
                         r.url.rfind("https://item.other.test/", 0) == 0;
        const bool plain = r.url.rfind("http://login.other.test/", 0) == 0 ||
                           r.url.rfind("http://seller.other.test/", 0) == 0;
        EXPECT_TRUE(tls || plain) << r.url;
        EXPECT_EQ(r.status, 200) << r.url;
        searches += r.url.rfind("https://s.other.test/search?q=", 0) == 0;
    }
    EXPECT_GE(searches, 4);
    EXPECT_EQ(sim.Log().front().url, "http://login.other.test/member/login.jhtml");

    const ConsoleRun version = RunConsole(dir.path(), {"--version", "--site", site});
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_NE(version.out.find("站点文件：" + site), std::string::npos) << version.out;
}

// A certificate that no authority of the file vouches for is never trusted.
TEST(SiteConsoleTest, AnUntrustedCertificateIsAFailureNotAVerdict) {
    TempDir dir;
    test::TestCertificates certs, stranger;
    ASSERT_TRUE(certs.Make(dir.path(), {"s.other.test", "item.other.test"}));
    TempDir otherDir;
    ASSERT_TRUE(stranger.Make(otherDir.path(), {"s.other.test"}));
    const std::string site = dir.path() + "site.json";
    const std::string simSite = dir.path() + "sim-site.json";
    ASSERT_TRUE(test::WriteFile(site, OtherSite(stranger.caFile).dump()));
    ASSERT_TRUE(test::WriteFile(simSite, OtherSite(certs.caFile).dump()));
    test::SimFixture sim(
        Catalog(), {"--site", simSite, "--tls-cert", certs.certFile, "--tls-key", certs.keyFile});
    ASSERT_TRUE(sim.ok());
    const std::string profile = MakeProfile(dir);
    const ConsoleRun run = RunConsole(dir.path(), {"--site", site, "--download", "--account",
                                                   "shop01", "--json", "--profile-dir", profile});
    EXPECT_EQ(run.out.find("\"shielded\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"normal\""), std::string::npos) << run.out;
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, 1);
}

// --site-test tells a matching site from a changed one: by the shape it names, and by its
// exit status.
TEST(SiteConsoleTest, SiteTestNamesEachShapeThatTheSiteLacks) {
    TempDir dir;
    test::TestCertificates certs;
    ASSERT_TRUE(certs.Make(dir.path(), {"s.other.test", "item.other.test"}));
    const json served = OtherSite(certs.caFile);
    const std::string simSite = dir.path() + "sim-site.json";
    ASSERT_TRUE(test::WriteFile(simSite, served.dump()));
    test::SimFixture sim(
        Catalog(), {"--site", simSite, "--tls-cert", certs.certFile, "--tls-key", certs.keyFile});
    ASSERT_TRUE(sim.ok());
    // The first stored item is on the second result page.
    const std::string profile = MakeProfile(
        dir,
        "<baobei name=\"Alpha Lamp\" link=\"https://item.other.test/item.htm?id=8810001\" "
        "id=\"8810001\"/>");

    const ConsoleRun match = RunConsole(dir.path(), {"--site", simSite, "--site-test", "--account",
                                                     "shop01", "--profile-dir", profile});
    EXPECT_EQ(match.status, 0) << match.out << match.err;
    EXPECT_EQ(LinesOf(match.out), (std::vector<std::string>{"login_ok found", "list_count found: 3",
                                                            "result link found", "no_results found",
                                                            "next_page seen", "item page found"}));

    struct Case {
        const char* name;
        json change;                       // merged into the product's copy of the file
        std::vector<std::string> missing;  // the shapes told as missing, in order
        const char* key;                   // the key that the first missing line names
    };
    const Case cases[] = {
        {"login text", {{"texts", {{"login_ok", "卖家中心首页"}}}}, {"login_ok"}, "texts.login_ok"},
        {"count sentence",
         {{"texts", {{"list_count", "共有{n}条记录"}}}},
         {"list_count"},
         "texts.list_count"},
        {"no-results sentence",
         {{"texts", {{"no_results", "没有找到相关的宝贝"}}}},
         {"no_results"},
         "texts.no_results"},
        {"next-page text",
         {{"texts", {{"next_page", "下一页"}}}},
         {"result link", "next_page"},
         "hosts.item"},
        {"item host",
         {{"hosts", {{"item", "detail.other.test"}}}},
         {"result link", "item page"},
         "hosts.item"},
        {"item over http", {{"tls", {"search"}}}, {"result link"}, "hosts.item"},
        {"search over http", {{"tls", {"item"}}}, {"no_results"}, "hosts.search"},
    };
    for (const Case& c : cases) {
        json file = served;
        file.merge_patch(c.change);
        const std::string path = dir.path() + "product-site.json";
        ASSERT_TRUE(test::WriteFile(path, file.dump()));
        const ConsoleRun run = RunConsole(dir.path(), {"--site", path, "--site-test", "--account",
                                                       "shop01", "--profile-dir", profile});
        EXPECT_EQ(run.status, 4) << c.name << "\n" << run.out << run.err;
        const std::vector<std::string> lines = LinesOf(run.out);
        EXPECT_EQ(lines.size(), 6u) << c.name << "\n" << run.out;
        std::vector<std::string> missing;
        std::string first;
        for (const std::string& line : lines) {
            if (line.find(" found") != std::string::npos || line == "next_page seen") continue;
            missing.push_back(line.substr(0, line.find(" 未找到")));
            if (first.empty()) first = line;
        }
        EXPECT_EQ(missing, c.missing) << c.name << "\n" << run.out;
        EXPECT_NE(first.find(c.key), std::string::npos) << c.name << ": " << first;
    }
}

// The site changed its no-results sentence; the user's file still has the old one. The run
// stops before its first item, says why and what to do, and passes off no verdict.
TEST(SiteConsoleTest, AChangedNoResultsSentenceIsStatusFourWithoutAVerdict) {
    TempDir dir;
    json served = OtherSite("");
    served.erase("ca_file");
    served["tls"] = json::array();
    json stale = served;
    served["texts"]["no_results"] = "很抱歉，暂时没有找到相关的商品";
    const std::string simSite = dir.path() + "sim-site.json";
    const std::string site = dir.path() + "site.json";
    ASSERT_TRUE(test::WriteFile(simSite, served.dump()));
    ASSERT_TRUE(test::WriteFile(site, stale.dump()));
    test::SimFixture sim(Catalog(), {"--site", simSite});
    ASSERT_TRUE(sim.ok());
    const std::string profile = MakeProfile(
        dir,
        "<baobei name=\"Gamma Cup\" link=\"http://item.other.test/item.htm?id=8810003\" "
        "id=\"8810003\"/><baobei name=\"Beta Vase 蓝色\" "
        "link=\"http://item.other.test/item.htm?id=8810002\" id=\"8810002\"/>");

    const ConsoleRun run = RunConsole(
        dir.path(), {"--site", site, "--account", "shop01", "--json", "--profile-dir", profile});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.out, "");  // not one verdict
    EXPECT_NE(run.err.find("网站的页面可能已经改变"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("站点文件 " + site), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("sorvane-check --site-test"), std::string::npos) << run.err;
    EXPECT_EQ(sim.Log().size(), 1u);  // the one search for a text that no title holds

    // Once the file says what the site says, the same account is checked as usual.
    const ConsoleRun fixed = RunConsole(
        dir.path(), {"--site", simSite, "--account", "shop01", "--profile-dir", profile});
    EXPECT_EQ(fixed.status, 1) << fixed.err;  // Beta Vase is shielded
}

// A download whose login answer or first list page fits none of the file's shapes stops with
// the same words and status as a check that meets a changed search page; the stored list
// stays as it was.
TEST(SiteConsoleTest, AChangedLoginOrListPageIsStatusFourAndKeepsTheList) {
    TempDir dir;
    json served = OtherSite("");
    served.erase("ca_file");
    served["tls"] = json::array();
    const std::string site = dir.path() + "site.json";
    ASSERT_TRUE(test::WriteFile(site, served.dump()));
    const std::string stored =
        "<baobei name=\"Gamma Cup\" link=\"http://item.other.test/item.htm?id=8810003\" "
        "id=\"8810003\"/>";
    struct Case {
        const char* what;
        json simTexts;  // the site's texts where they differ from the file's
        json faults;
        const char* page;  // the page the message names
    };
    const Case cases[] = {
        {"login", {{"login_ok", "商家后台首页"}}, json::array(), "登录后的页面"},
        {"list",
         json::object(),
         {{{"host", "seller.other.test"},
           {"path", "/auction/goods/goods_on_sale.htm"},
           {"body", "<html><p>宝贝管理已升级，请使用新版</p></html>"}}},
         "宝贝列表页面"},
    };
    for (const Case& c : cases) {
        json simSite = served;
        simSite["texts"].update(c.simTexts);
        const std::string simPath = dir.path() + "sim-site.json";
        ASSERT_TRUE(test::WriteFile(simPath, simSite.dump()));
        json catalog = json::parse(Catalog());
        catalog["faults"] = c.faults;
        test::SimFixture sim(catalog.dump(), {"--site", simPath});
        ASSERT_TRUE(sim.ok());
        const std::string profile = MakeProfile(dir, stored);
        const std::string before = test::ReadFile(profile + "baobei.data");

        const ConsoleRun run =
            RunConsole(dir.path(), {"--site", site, "--download", "--account", "shop01", "--json",
                                    "--profile-dir", profile});
        EXPECT_EQ(run.status, 4) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, "") << c.what;
        EXPECT_NE(run.err.find(std::string("网站的页面可能已经改变：") + c.page), std::string::npos)
            << c.what << "\n"
            << run.err;
        EXPECT_NE(run.err.find("站点文件 " + site), std::string::npos) << c.what;
        EXPECT_NE(run.err.find("sorvane-check --site-test"), std::string::npos) << c.what;
        EXPECT_EQ(run.err.find("请检查帐户信息"), std::string::npos) << c.what;
        EXPECT_EQ(test::ReadFile(profile + "baobei.data"), before) << c.what;
    }
}

TEST(SiteConsoleTest, ABadSiteFileIsStatusThreeAndNamesFileKeyAndReason) {
    TempDir dir;
    const std::string profile = MakeProfile(dir);
    const std::string bad = dir.path() + "bad.json";
    ASSERT_TRUE(test::WriteFile(bad, R"({"texts": {"no_result": "没有"}})"));
    const ConsoleRun run =
        RunConsole(dir.path(), {"--site", bad, "--account", "shop01", "--profile-dir", profile});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(bad), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("texts.no_result"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("未知的文字"), std::string::npos) << run.err;

    // $SORVANE_SITE when no --site is given; a file that is not there is refused too.
    setenv("SORVANE_SITE", (dir.path() + "absent.json").c_str(), 1);
    const ConsoleRun env =
        RunConsole(dir.path(), {"--account", "shop01", "--profile-dir", profile});
    unsetenv("SORVANE_SITE");
    EXPECT_EQ(env.status, 3);
    EXPECT_NE(env.err.find("absent.json"), std::string::npos) << env.err;
}

}  // namespace
}  // namespace sorvane
