// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ActiveSite.h"
#include "common/CodePageConverter.h"
#include "common/SiteFileTexts.h"
#include "download/DownloadWorker.h"
#include "download/RecordingDownloadFront.h"
#include "profile/MarkupDoc.h"
#include "profile/ProfileLock.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"
#include "support/PipeDownloadFront.h"

namespace sorvane {
namespace {

using test::MarketSimProcess;
using test::RecordingDownloadFront;
using test::TempDir;

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

std::string Link(const std::string& id) { return "http://item.market.test/item.htm?id=" + id; }

// Seller "seller01" with old items in the profile; the simulator holds what a test puts
// into its catalog.
class DownloadWorkerTest : public ::testing::Test {
protected:
    // Most expectations compare the worker's text byte for byte in GBK, so each readable UTF-8
    // literal goes through this first; ASCII titles such as "Blue cup" are left as they are.
    void SetUp() override {
        // The store and the simulator both work under dir_, so every test starts from its own
        // empty temporary tree.
        std::filesystem::create_directories(dir_.path() + "profile");
        // The only account, seller01, holds one old item with id "1"; later tests look for this
        // item to see whether the stored list was replaced, kept whole, or kept after the items
        // read.
        ASSERT_TRUE(test::WriteFile(store_.ProfilePath(),
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
                                    "<zhanggui name=\"seller01\" pass=\"secret\">\n"
                                    "<baobei name=\"old\" link=\"http://old/1\" id=\"1\"/>\n"
                                    "</zhanggui>\n</data>\n"));
        // Store and worker must look at the same data folder, or the worker would save somewhere
        // the test never reads.
        options_.dataDir = dir_.path();
        // With no connect retries, a refused connection fails at once; the "nobody listening" case
        // depends on this to end quickly.
        options_.timeouts.connectRetries = 0;
        // A generous idle limit for normal runs; LoginFailuresAreToldByTheirCause lowers it so its
        // silent-server case fails within a second.
        options_.timeouts.receiveIdleMs = 10000;
    }

    // Items as [id, UTF-8 title] for seller01 (password "secret").
    void StartSim(const std::vector<std::pair<std::string, std::string>>& items,
                  nlohmann::json extra = nlohmann::json::object(), int pageSize = 20) {
        // Turns [id, title] pairs into the catalog's item objects, so simple tests need not write
        // JSON.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, title] : items) list.push_back({{"id", id}, {"title", title}});
        StartSimWith(list, std::move(extra), pageSize);
    }
    // Items as the catalog's own objects.
    void StartSimWith(const nlohmann::json& list, nlohmann::json extra = nlohmann::json::object(),
                      int pageSize = 20) {
        // Items per list page; the default of 20 matches the page arithmetic used throughout, e.g.
        // 45 items make pages of 20, 20 and 5.
        extra["list_page_size"] = pageSize;
        // Every catalog has exactly one seller, and its name and password must match what Run
        // passes, or login is refused.
        extra["sellers"] = nlohmann::json::array(
            {{{"name", "seller01"}, {"password", "secret"}, {"items", list}}});
        // Assigning a new process replaces any earlier one; loops still call sim_.reset() first,
        // so the old simulator is gone before the new one starts.
        sim_ = std::make_unique<MarketSimProcess>(test::CatalogArgs(dir_, extra.dump()));
        ASSERT_TRUE(sim_->ok());
        // The item and seller hosts used here are reached through the simulator, which is made the
        // proxy for the worker's requests.
        sim_->UseAsProxy();
    }

    std::vector<ItemRecord> StoredItems() {
        // Filled by LoadShopkeeper but never checked; only the item list matters to callers.
        std::string password;
        std::vector<ItemRecord> items;
        // EXPECT rather than ASSERT: a failed load is recorded and the caller gets an empty list,
        // which its own size check then reports.
        EXPECT_TRUE(store_.LoadShopkeeper("seller01", password, items));
        return items;
    }

    // Each call shares downloading_ and options_ with the fixture, so a test can change timeouts
    // or cancel between runs.
    DownloadSummary Run(RecordingDownloadFront& front, const std::string& password = "secret") {
        return RunDownload("seller01", password, front, downloading_, options_);
    }

    TempDir dir_;
    ProfileStore store_{dir_.path()};
    DownloadOptions options_;
    // The cancel flag: it starts true, and setting it false asks the worker to stop at its next
    // check point; tests that run more than once set it back to true themselves.
    std::atomic<bool> downloading_{true};
    std::unique_ptr<MarketSimProcess> sim_;
};

TEST_F(DownloadWorkerTest, CallsOfOneShortDownload) {
    StartSim({{"101", "红色杯子"}, {"102", "Blue cup"}});
    RecordingDownloadFront front;
    const DownloadSummary summary = Run(front);

    // With two items and 20 per page, the worker still asks for page 2 after reading 2 items
    // ("page 2 after 2"); that page brings nothing new, so "ended" follows with no third page.
    const std::vector<std::string> expected = {"status " + G("准备登陆用户：") + "seller01",
                                               "status " + G("登陆用户") + "seller01" + G("成功！"),
                                               "page 1 after 0",
                                               "row " + G("红色杯子") + "|" + Link("101") + "|101",
                                               "row Blue cup|" + Link("102") + "|102",
                                               "page 2 after 2",
                                               "ended"};
    EXPECT_EQ(front.Calls(), expected);
    EXPECT_EQ(summary.outcome, DownloadOutcome::Completed);
    EXPECT_EQ(summary.itemsRead, 2);
    EXPECT_EQ(summary.itemsStored, 2);
    // replaced means the old list gave way; that is why only two items, not three, are stored
    // below.
    EXPECT_TRUE(summary.replaced);

    const std::vector<ItemRecord> stored = StoredItems();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, G("红色杯子"));
    EXPECT_EQ(stored[0].link, Link("101"));
    EXPECT_EQ(stored[0].id, "101");
    EXPECT_EQ(stored[1].name, "Blue cup");
}

// A front that takes items a page at a time gets each page's new items in one call.
TEST_F(DownloadWorkerTest, AFrontTakesTheItemsAPageAtATime) {
    // A page size of 2 splits five items into 2, 2 and 1, giving the three batches checked below.
    StartSim({{"101", "a"}, {"102", "b"}, {"103", "c"}, {"104", "d"}, {"105", "e"}},
             nlohmann::json::object(), 2);
    struct PageFront : RecordingDownloadFront {
        // Only the batch callback is overridden; the recording base still logs every other call,
        // so Rows() shows whether per-item calls happened as well.
        void ItemsRead(const std::vector<ItemRecord>& items) override {
            std::string ids;
            for (const ItemRecord& item : items) ids += item.id + " ";
            pages.push_back(ids);
        }
        std::vector<std::string> pages;
    } front;
    EXPECT_EQ(Run(front).itemsRead, 5);
    EXPECT_EQ(front.pages, (std::vector<std::string>{"101 102 ", "103 104 ", "105 "}));
    EXPECT_TRUE(front.Rows().empty());  // ItemRead is the default's, not called besides
}

TEST_F(DownloadWorkerTest, LoginFailuresAreToldByTheirCause) {
    // Every login failure must leave the profile byte for byte as it was; this snapshot is the
    // reference.
    const std::string before = test::ReadFile(store_.ProfilePath());
    struct Case {
        const char* what;
        nlohmann::json faults;
        const char* password;
        std::string text;
    };
    // The refused case needs no fault: the wrong password alone is enough. The other cases all aim
    // their fault at the login path.
    const Case cases[] = {
        {"refused", nlohmann::json::array(), "wrong", G("失败，请检查帐户信息！")},
        {"server error",
         {{{"host", "login.market.test"}, {"path", "/member/login.jhtml"}, {"status", 500}}},
         "secret",
         G("失败，服务器出错，请稍后再试！")},
        {"silent server",
         {{{"host", "login.market.test"},
           {"path", "/member/login.jhtml"},
           {"stall_seconds", 30},
           {"stall_after_bytes", 0}}},
         "secret",
         G("失败，无法连接到服务器，请检查网络后重试！")},
        // A good password behind a slider: the seller must not go and change it.
        {"verification page",
         {{{"host", "login.market.test"}, {"path", "/member/login.jhtml"}, {"captcha", true}}},
         "secret",
         G("失败，网站要求安全验证，请先在浏览器中登录一次，稍后再试！")},
        {"answer past the size cap",
         {{{"host", "login.market.test"}, {"path", "/member/login.jhtml"}, {"body_megabytes", 65}}},
         "secret",
         G("失败，服务器返回的页面过大，请稍后再试！")},
    };
    // The silent server sends nothing for 30 s after 0 bytes, so this idle limit ends that case in
    // about a second instead of ten.
    options_.timeouts.receiveIdleMs = 1000;
    for (const Case& c : cases) {
        // A fresh simulator for each case, so a fault from the previous case cannot carry over.
        sim_.reset();
        StartSim({{"101", "cup"}}, {{"faults", c.faults}});
        RecordingDownloadFront front;
        const DownloadSummary summary = Run(front, c.password);
        // The same text comes twice, as status and as message, and then "ended"; no page call may
        // appear, because login never succeeded.
        const std::string told = G("登陆用户") + "seller01" + c.text;
        const std::vector<std::string> expected = {"status " + G("准备登陆用户：") + "seller01",
                                                   "status " + told, "message " + told, "ended"};
        EXPECT_EQ(front.Calls(), expected) << c.what;
        EXPECT_EQ(summary.outcome, DownloadOutcome::LoginFailed) << c.what;
        // Each of these causes is recognised, so none may be reported as a changed site.
        EXPECT_FALSE(summary.siteChanged) << c.what;
        EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before) << c.what;
    }
    // A page that is neither the signed-in page, nor the login form again, nor a
    // verification: the site's pages may have changed, and the account is not blamed.
    for (const char* body : {"<html><p>欢迎来到新版卖家中心</p></html>",
                             "<html><form><input name=\"password\"></form></html>"}) {
        // Both bodies are whole pages that fit none of the login shapes; each must give the Login
        // variant of the site-changed text and set siteChanged.
        sim_.reset();
        StartSim(
            {{"101", "cup"}},
            {{"faults",
              {{{"host", "login.market.test"}, {"path", "/member/login.jhtml"}, {"body", body}}}}});
        RecordingDownloadFront front;
        const DownloadSummary summary = Run(front);
        // The expected message is built by the same function from the active site, so it stays in
        // step with the site file's wording.
        const std::string told = TextSitePagesChanged(SitePage::Login, *ActiveSite::Get());
        EXPECT_EQ(front.Messages(), std::vector<std::string>{told}) << body;
        EXPECT_EQ(summary.outcome, DownloadOutcome::LoginFailed) << body;
        EXPECT_TRUE(summary.siteChanged) << body;
        EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before) << body;
    }
    // Nobody listening at all.
    sim_.reset();
    // Port 1 on loopback with the simulator gone: the proxy connection is refused, and the second
    // recorded call must say the server cannot be reached.
    setenv("http_proxy", "http://127.0.0.1:1", 1);
    RecordingDownloadFront front;
    Run(front);
    EXPECT_EQ(front.Calls()[1], "status " + G("登陆用户") + "seller01" +
                                    G("失败，无法连接到服务器，请检查网络后重试！"));
}

// Indexes 3 and 25 share a title but sit on pages 1 and 2 with different ids; both must come out
// as separate rows.
TEST_F(DownloadWorkerTest, TitlesAreTheLinkTextsAsThePageMeansThem) {
    // 45 items over three pages of 20: two share a title, titles hold & < > " and one is
    // longer than any real title; with the link texts written raw and escaped.
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 45; ++i)
        items.push_back({std::to_string(1000 + i), "商品" + std::to_string(i)});
    items[3].second = "同名宝贝";
    items[25].second = "同名宝贝";
    items[30].second = "显瘦>显高 连衣裙";
    items[31].second = "价格<百元 包邮";
    items[32].second = "A&B \"经典\" 款";
    std::string longTitle;
    // "长" is three bytes in UTF-8 but two in GBK, so 60 of them make the 120 bytes the comment
    // gives, and the next title is 2 × 120 + 1 = 241.
    for (int i = 0; i < 60; ++i) longTitle += "长";  // 120 bytes
    items[40].second = longTitle;
    items[41].second = longTitle + longTitle + "x";  // 241 bytes
    // Raw and escaped link text must decode to the same titles, so one expectation serves both
    // rounds.
    for (const bool escaped : {false, true}) {
        sim_.reset();
        StartSim(items, {{"escape_link_text", escaped}});
        RecordingDownloadFront front;
        const DownloadSummary summary = Run(front);

        std::vector<std::vector<std::string>> expected;
        // Built in catalog order, so rows must keep page order across all three pages.
        for (const auto& [id, title] : items) expected.push_back({G(title.c_str()), Link(id), id});
        EXPECT_EQ(front.Rows(), expected) << "escaped " << escaped;
        EXPECT_EQ(summary.notRead, 0);
        EXPECT_TRUE(front.Messages().empty());

        const std::vector<ItemRecord> stored = StoredItems();
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].name, expected[i][0]) << i;
            EXPECT_EQ(stored[i].id, expected[i][2]) << i;
        }
    }
}

// Titles come out as the seller wrote them, and an item without a number is told, not kept.
TEST_F(DownloadWorkerTest, QuotesControlsAndMissingNumbersNeverMakeAFalseItem) {
    const std::string coat = "复古\"小香风\"粗花呢短外套女秋冬新款";
    // Item 102 is read but has no number, so it counts in withoutId and is dropped. In item 103,
    // the tab and the numeric reference &#27; each come out as a space, while the malformed
    // &#xapos; stays as literal text.
    StartSimWith(nlohmann::json::array({
        {{"id", "101"}, {"title", coat}, {"raw_title_attr", true}},
        {{"id", "102"}, {"title", "no number 2026"}, {"blank_list_id", true}},
        {{"id", "103"}, {"title", "tab\there&#27;[2J&#xapos;end"}},
    }));
    RecordingDownloadFront front;
    const DownloadSummary summary = Run(front);
    const std::vector<std::vector<std::string>> expected = {
        {G(coat.c_str()), Link("101"), "101"},
        {"tab here [2J&#xapos;end", Link("103"), "103"},
    };
    EXPECT_EQ(front.Rows(), expected);
    // withoutId and notRead are separate counts: the item was read, just not keepable, so notRead
    // stays 0.
    EXPECT_EQ(summary.withoutId, 1);
    EXPECT_EQ(summary.notRead, 0);
    // One message carries the count of dropped items rather than one message per item.
    EXPECT_EQ(front.Messages(),
              std::vector<std::string>{G("有1个宝贝没有宝贝编号，无法检测，未保存！")});
    const std::vector<ItemRecord> stored = StoredItems();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, G(coat.c_str()));
    EXPECT_EQ(stored[1].id, "103");
}

TEST_F(DownloadWorkerTest, ItemsThatCannotBeReadAreCounted) {
    // A title past any bound the pattern takes: the page says 3, two are read.
    StartSim({{"101", "cup"}, {"102", std::string(1100, 'x')}, {"103", "jar"}});
    RecordingDownloadFront front;
    const DownloadSummary summary = Run(front);
    EXPECT_EQ(summary.itemsRead, 2);
    EXPECT_EQ(summary.notRead, 1);
    EXPECT_EQ(summary.outcome, DownloadOutcome::Incomplete);
    EXPECT_EQ(front.Messages(), std::vector<std::string>{G("共有3条记录，有1个宝贝未能读取！")});
}

TEST_F(DownloadWorkerTest, SellerWithoutItemsEmptiesTheStoredList) {
    // An empty catalog still replaces the list: the old item "1" is removed, and the result is
    // Completed.
    StartSim({});
    RecordingDownloadFront front;
    const DownloadSummary summary = Run(front);
    EXPECT_TRUE(front.Rows().empty());
    EXPECT_TRUE(StoredItems().empty());
    EXPECT_TRUE(summary.replaced);
    EXPECT_EQ(summary.outcome, DownloadOutcome::Completed);
    const std::vector<std::string> calls = front.Calls();
    ASSERT_GE(calls.size(), 2u);
    // The call just before "ended" is page 1: when nothing was read, the worker asks for no second
    // page.
    EXPECT_EQ(calls[calls.size() - 2], "page 1 after 0");
}

TEST_F(DownloadWorkerTest, CancelTakesEffectAtTheNextCheckPoint) {
    std::vector<std::pair<std::string, std::string>> items;
    // 30 items over pages of 20, so cancelling before page 2 leaves exactly the 20 items of page
    // 1.
    for (int i = 0; i < 30; ++i)
        items.push_back({std::to_string(500 + i), "t" + std::to_string(i)});

    // Cancelling at the login status happens before the profile is touched. From the first page's
    // status on, the stored list is the rows read plus the old item, e.g. 20 + 1 = 21 before page
    // 2.
    const struct {
        const char* what;
        std::string cancelAt;  // progress text on which Cancel is pressed
        std::size_t rows;      // rows shown and items read stored
        bool profileUntouched;
    } cases[] = {
        {"while logging in", G("准备登陆用户：") + "seller01", 0, true},
        {"before page 1", G("正在下载第1页信息..."), 0, false},
        {"before page 2", G("正在下载第2页信息..."), 20, false},
    };
    StartSim(items);
    const std::string original = test::ReadFile(store_.ProfilePath());
    for (const auto& c : cases) {
        // Each case starts again from the original profile, since earlier cases rewrite it.
        ASSERT_TRUE(test::WriteFile(store_.ProfilePath(), original));
        downloading_ = true;
        RecordingDownloadFront front;
        // The callback runs inside the worker's own progress call, so the flag changes at exactly
        // that step and not at some later time.
        front.onProgress = [&](const std::string& text) {
            if (text == c.cancelAt) downloading_ = false;
        };
        const DownloadSummary summary = Run(front);

        EXPECT_EQ(front.Calls().back(), "ended") << c.what;
        EXPECT_EQ(summary.outcome, DownloadOutcome::Cancelled) << c.what;
        EXPECT_EQ(front.Rows().size(), c.rows) << c.what;
        if (c.profileUntouched) {
            EXPECT_EQ(test::ReadFile(store_.ProfilePath()), original) << c.what;
            EXPECT_FALSE(summary.replaced);
        } else {
            // The items read, and the old one that the download never reached.
            const std::vector<ItemRecord> stored = StoredItems();
            ASSERT_EQ(stored.size(), c.rows + 1) << c.what;
            EXPECT_EQ(stored.back().id, "1") << c.what;
        }
    }
}

TEST_F(DownloadWorkerTest, CancelCutsAStalledOrDrippingPageShort) {
    // Stalled sends 10 bytes and then nothing for 60 s; dripping sends slowly at 0.5 s steps. Both
    // keep page 1 open far longer than the cancel delay.
    const nlohmann::json stalled = {{"stall_seconds", 60}, {"stall_after_bytes", 10}};
    const nlohmann::json dripping = {{"drip_seconds", 0.5}};
    for (const nlohmann::json& shape : {stalled, dripping}) {
        // The query narrows the fault to page 1, so login and the other pages behave normally.
        nlohmann::json fault = {{"path", "/auction/goods/goods_on_sale.htm"}, {"query", "page=1"}};
        fault.update(shape);
        sim_.reset();
        StartSim({{"101", "cup"}}, {{"faults", {fault}}});
        downloading_ = true;
        RecordingDownloadFront front;
        // The cancel comes from another thread because the worker is blocked on the network and
        // makes no progress call that could carry it.
        std::thread cancel([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            downloading_ = false;
        });
        const auto started = std::chrono::steady_clock::now();
        const DownloadSummary summary = Run(front);
        // Joined before any check, so the thread never outlives the loop's references.
        cancel.join();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        // 1.5 s before the cancel, then at most a second to notice it.
        EXPECT_LT(took.count(), 6000) << shape.dump();
        std::printf("cancel ended the download %lld ms after it began (%s)\n",
                    static_cast<long long>(took.count()), shape.dump().c_str());
        EXPECT_EQ(summary.outcome, DownloadOutcome::Cancelled) << shape.dump();
    }
}

// Faults of the seller centre: what is stored, and what the user is told.
TEST_F(DownloadWorkerTest, FaultsNeverEmptyTheStoredListWithoutAWord) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 45; ++i)
        items.push_back({std::to_string(2000 + i), "t" + std::to_string(i)});
    const nlohmann::json list = {{"path", "/auction/goods/goods_on_sale.htm"}};
    // Wraps one fault at the list path with extra keys, e.g. {"query":"page=2","status":500}
    // limits a 500 to page 2.
    auto fault = [&](nlohmann::json extra) {
        nlohmann::json f = list;
        f.update(extra);
        return nlohmann::json::array({f});
    };
    struct Case {
        const char* what;
        nlohmann::json faults;
        DownloadOutcome outcome;
        std::size_t stored;  // items stored after the download, the old item kept among them
        std::vector<std::string> messages;
    };
    const std::string unreadable = G("无法读取宝贝列表，下载已停止，原有宝贝列表保持不变！");
    // First-page failures store nothing new: only the old item stays, and the file must be
    // unchanged.
    const Case cases[] = {
        {"first page 500", fault({{"status", 500}}), DownloadOutcome::Failed, 1, {unreadable}},
        {"redirect loop",
         fault({{"redirect_loop", true}}),
         DownloadOutcome::Failed,
         1,
         {unreadable}},
        {"page that is no list page",
         fault({{"body", "<html><p>请先登录</p></html>"}}),
         DownloadOutcome::Failed,
         1,
         {TextSitePagesChanged(SitePage::List, *ActiveSite::Get())}},
        {"first page asks for a verification",
         fault({{"captcha", true}}),
         DownloadOutcome::Failed,
         1,
         {unreadable}},
        {"empty first page", fault({{"body", ""}}), DownloadOutcome::Failed, 1, {unreadable}},
        {"redirect off the seller centre",
         fault({{"status", 302}, {"location", "http://login.market.test/member/login.jhtml"}}),
         DownloadOutcome::Failed,
         1,
         {unreadable}},
        {"page 2 back to page 1",
         fault({{"query", "page=2"},
                {"status", 302},
                {"location", "/auction/goods/goods_on_sale.htm?page=1"}}),
         DownloadOutcome::Incomplete,
         21,
         {G("共有45条记录，有25个宝贝未能读取！")}},
        {"page 2 fails",
         fault({{"query", "page=2"}, {"status", 500}}),
         DownloadOutcome::Incomplete,
         26,
         {G("有1页宝贝列表下载失败，宝贝列表可能不完整！\n共有45条记录，有20个宝贝未能读取！")}},
        {"page 2 asks for a verification",
         fault({{"query", "page=2"}, {"captcha", true}}),
         DownloadOutcome::Incomplete,
         26,
         {G("有1页宝贝列表下载失败，宝贝列表可能不完整！\n共有45条记录，有20个宝贝未能读取！")}},
        {"page 2 over the size cap",
         fault({{"query", "page=2"}, {"body_megabytes", 65}}),
         DownloadOutcome::Incomplete,
         26,
         {G("有1页宝贝列表下载失败，宝贝列表可能不完整！\n共有45条记录，有20个宝贝未能读取！")}},
        {"page 2 never ends",
         fault({{"query", "page=2"}, {"stall_seconds", 60}}),
         DownloadOutcome::Incomplete,
         26,
         {G("有1页宝贝列表下载失败，宝贝列表可能不完整！\n共有45条记录，有20个宝贝未能读取！")}},
        // A byte now and then keeps the idle timer quiet: only the deadline ends it.
        {"page 2 drips",
         fault({{"query", "page=2"}, {"drip_seconds", 0.2}}),
         DownloadOutcome::Incomplete,
         26,
         {G("有1页宝贝列表下载失败，宝贝列表可能不完整！\n共有45条记录，有20个宝贝未能读取！")}},
    };
    // A short overall deadline, so the never-ending and dripping page 2 cases end in 1.5 s instead
    // of running on for a minute.
    options_.timeouts.overallMs = 1500;
    const std::string original = test::ReadFile(store_.ProfilePath());
    for (const Case& c : cases) {
        sim_.reset();
        ASSERT_TRUE(test::WriteFile(store_.ProfilePath(), original));
        StartSim(items, {{"faults", c.faults}});
        RecordingDownloadFront front;
        const DownloadSummary summary = Run(front);
        // The outcomes are compared as ints so that a mismatch prints plain numbers.
        EXPECT_EQ(static_cast<int>(summary.outcome), static_cast<int>(c.outcome)) << c.what;
        EXPECT_EQ(StoredItems().size(), c.stored) << c.what;
        EXPECT_EQ(front.Messages(), c.messages) << c.what;
        // Only a page that came whole and fits no shape says the site may have changed.
        EXPECT_EQ(summary.siteChanged, c.messages.front().find(G("网站的页面可能已经改变")) == 0)
            << c.what;
        if (c.outcome == DownloadOutcome::Failed) {
            EXPECT_EQ(test::ReadFile(store_.ProfilePath()), original) << c.what;
            EXPECT_FALSE(summary.replaced) << c.what;
        }
        // No item twice, whatever the site repeats; a list read in part keeps the old item.
        std::set<std::string> ids;
        // insert returns false for an id seen before, so any stored duplicate fails here.
        for (const ItemRecord& item : StoredItems()) EXPECT_TRUE(ids.insert(item.id).second);
        EXPECT_EQ(ids.count("1"), 1u) << c.what;
    }
}

TEST_F(DownloadWorkerTest, SiteThatNeverRunsOutIsCutOff) {
    // Every page number gets the same two anchors: the second page adds nothing new.
    const std::string anchors =
        "<A HREF=\"http://item.market.test/auction/item_detail.htm?item_num_id=7\" "
        "target=\"_blank\" title=\"a\">a</A>\r\n"
        "<A HREF=\"http://item.market.test/auction/item_detail.htm?item_num_id=8\" "
        "target=\"_blank\" title=\"b\">b</A>\r\n";
    // Run with and without a count sentence: with a count of 2, the page total is met, and without
    // one, only the lack of new ids can end the run.
    for (const std::string count : {"共有2条记录", ""}) {
        sim_.reset();
        // The empty catalog matters less here than the fault body, which answers every page number
        // with the same two anchors.
        StartSim({}, {{"faults",
                       {{{"path", "/auction/goods/goods_on_sale.htm"},
                         {"body", count + "\r\n" + anchors}}}}});
        RecordingDownloadFront front;
        Run(front);
        // Both anchors are read once and stored; that the old item is gone shows the download
        // ended as a replacement, not a partial read.
        EXPECT_EQ(front.Rows().size(), 2u) << count;
        EXPECT_EQ(StoredItems().size(), 2u) << count;
    }
}

TEST_F(DownloadWorkerTest, AccountGoneMeanwhileShowsWithoutStoring) {
    StartSim({{"101", "cup"}});
    // The account is deleted after the simulator starts and before the run, as if another program
    // removed it in the meantime.
    ASSERT_EQ(store_.RemoveShopkeeper("seller01"), 1);
    const std::string before = test::ReadFile(store_.ProfilePath());
    RecordingDownloadFront front;
    Run(front);
    // Rows still reach the front, but nothing is written back and no message is shown.
    EXPECT_EQ(front.Rows().size(), 1u);
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
    EXPECT_TRUE(front.Messages().empty());
}

TEST_F(DownloadWorkerTest, AProfileThatCannotBeSavedIsToldOnceAndKeptWhole) {
    // A character GBK cannot hold: the file is read, and must never be written back.
    ASSERT_TRUE(
        test::WriteFile(store_.ProfilePath(),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
                        "<zhanggui name=\"seller01\" pass=\"secret\">\n"
                        "<baobei name=\"old \xF0\x9F\x98\x80\" link=\"http://old/1\" id=\"1\"/>\n"
                        "</zhanggui>\n</data>\n"));
    // The profile holds a character that GBK cannot encode. It can be read, but a rewrite would
    // lose it, so the worker must leave the file alone.
    const std::string before = test::ReadFile(store_.ProfilePath());
    StartSim({{"101", "cup"}, {"102", "mug"}});
    RecordingDownloadFront front;
    const DownloadSummary summary = Run(front);
    EXPECT_EQ(front.Rows().size(), 2u);
    // The profile cannot be saved, so exactly one message appears for the whole run, even though
    // two rows were read.
    EXPECT_EQ(front.Messages(), std::vector<std::string>{ProfileUnsavableText()});
    EXPECT_EQ(summary.itemsStored, 0);
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
}

// Runs the download in a child whose file-size limit makes profile saves fail, and returns
// the window calls it made.
std::vector<std::string> RunWithFileSizeLimit(const DownloadOptions& options, rlim_t limit) {
    int fds[2];
    // An empty result from a failed pipe shows up in the callers' size checks rather than
    // crashing.
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // SIGXFSZ is ignored, so writing past the limit fails as an error the store sees, instead
        // of killing the child.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        // The limit is set only in the child after fork, so the test process keeps its normal file
        // size limit.
        setrlimit(RLIMIT_FSIZE, &rl);
        RecordingDownloadFront front;
        std::atomic<bool> downloading{true};
        // The child gets its own cancel flag and front; the fixture's state is shared only through
        // the copied options.
        RunDownload("seller01", "secret", front, downloading, options);
        std::string out;
        for (const std::string& call : front.Calls()) out += call + '\n';
        const ssize_t written = write(fds[1], out.data(), out.size());
        // _exit skips the copied test framework's exit handlers, which must not run twice.
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    // The parent closes its write end, so the read loop sees end of file once the child exits.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    // The child is reaped so it does not linger; its exit status is not used.
    waitpid(pid, &status, 0);
    std::vector<std::string> calls;
    // Each call was written with a newline, so every one becomes a line; text after the last
    // newline would be dropped.
    for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        calls.push_back(out.substr(at, nl - at));
    return calls;
}

// A profile whose lock another program keeps is told before anyone signs in.
TEST_F(DownloadWorkerTest, AProfileLockKeptElsewhereIsToldBeforeSigningIn) {
    StartSim({{"101", "cup"}});
    const std::string before = test::ReadFile(store_.ProfilePath());
    // The current wait limit is kept so it can be restored; 200 ms keeps the lock wait short.
    const auto wait = ProfileLock::WaitLimit();
    ProfileLock::SetWaitLimit(std::chrono::milliseconds(200));
    RecordingDownloadFront front;
    DownloadSummary summary;
    {
        // The lock is held only within this block, so it is released before the wait limit is
        // restored and the file is checked.
        ProfileLock held(store_.ProfilePath());
        ASSERT_TRUE(held.Held());
        summary = Run(front);
    }
    ProfileLock::SetWaitLimit(wait);
    const std::string told = G("配置文件正被另一个程序使用（锁文件 ") + store_.ProfilePath() +
                             ".lock" + G(" 一直未释放），不能下载宝贝，请稍后再试！");
    // Nothing about login appears: the lock is checked before anyone signs in.
    EXPECT_EQ(front.Calls(),
              (std::vector<std::string>{"status " + told, "message " + told, "ended"}));
    EXPECT_EQ(summary.outcome, DownloadOutcome::Failed);
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
}

TEST_F(DownloadWorkerTest, ClearThatCannotBeSavedStopsBeforeAnyPage) {
    StartSim({{"101", "cup"}});
    const std::string before = test::ReadFile(store_.ProfilePath());
    // A 16-byte limit is below the size of any cleared profile, so the first save, the clear,
    // fails before any page is asked for.
    const std::vector<std::string> calls = RunWithFileSizeLimit(options_, 16);
    ASSERT_GE(calls.size(), 3u);
    for (const std::string& call : calls) {
        EXPECT_NE(call.rfind("page", 0), 0u) << call;
        EXPECT_NE(call.rfind("row", 0), 0u) << call;
    }
    // The last three calls carry the stop: the same text as status and message, then "ended".
    const std::vector<std::string> tail(calls.end() - 3, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"status " + G("无法保存配置文件，下载已停止！"),
                                              "message " + G("无法保存配置文件，下载已停止！"),
                                              "ended"}));
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
}

TEST_F(DownloadWorkerTest, AppendsThatCannotBeSavedAreToldOnce) {
    StartSim({{"101", "cup"}, {"102", "mug"}, {"103", "jar"}});
    // Big enough for the cleared file, too small for one more item.
    TempDir scratch;
    std::filesystem::create_directories(scratch.path() + "profile");
    // The cleared size is measured on a copy, so the real profile stays as it was for the child
    // run.
    ProfileStore copy(scratch.path());
    ASSERT_TRUE(test::WriteFile(copy.ProfilePath(), test::ReadFile(store_.ProfilePath())));
    ASSERT_EQ(copy.ClearItems("seller01"), StoreResult::Ok);
    const rlim_t cleared = test::ReadFile(copy.ProfilePath()).size();

    // The limit of cleared size + 8 bytes lets the clear be saved but no item, so each of the
    // three appends fails.
    const std::vector<std::string> calls = RunWithFileSizeLimit(options_, cleared + 8);
    int rows = 0;
    std::vector<std::string> messages;
    for (const std::string& call : calls) {
        if (call.rfind("row", 0) == 0) ++rows;
        if (call.rfind("message", 0) == 0) messages.push_back(call);
    }
    // The failed appends are told once, with their total of 3, not once per item.
    const std::string told = G("有3个宝贝未能保存到配置文件！");
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(messages, std::vector<std::string>{"message " + told});
    const std::vector<std::string> tail(calls.end() - 3, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"status " + told, "message " + told, "ended"}));
    // The old list stands whole.
    const std::vector<ItemRecord> stored = StoredItems();
    // Even though the clear fit under the limit, the test expects the old list back whole.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, "1");
}

TEST_F(DownloadWorkerTest, KilledDownloadKeepsWhatWasReadASecondBefore) {
    // 2,000 items on 100 pages that take a while each: the download runs for seconds.
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 2000; ++i)
        items.push_back({std::to_string(300000 + i), "t" + std::to_string(i)});
    // 100 pages of 20 at 40 ms latency each keep the download running well past the latest kill
    // time of 2.9 s.
    StartSim(items,
             {{"faults", {{{"path", "/auction/goods/goods_on_sale.htm"}, {"latency_ms", 40}}}}});
    const std::string original = test::ReadFile(store_.ProfilePath());
    using Clock = std::chrono::steady_clock;
    for (const auto killAfter : {std::chrono::milliseconds(1300), std::chrono::milliseconds(2100),
                                 std::chrono::milliseconds(2900)}) {
        SCOPED_TRACE(killAfter.count());
        ASSERT_TRUE(test::WriteFile(store_.ProfilePath(), original));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            // The front writes one line per item id to the pipe; the parent records the time each
            // line arrived.
            test::PipeDownloadFront front(fds[1]);
            std::atomic<bool> downloading{true};
            RunDownload("seller01", "secret", front, downloading, options_);
            _exit(0);
        }
        close(fds[1]);
        // When each id came through; an item is read no later than its line arrives.
        std::vector<std::pair<std::string, Clock::time_point>> read;
        std::string pending;
        std::optional<Clock::time_point> killAt;
        const Clock::time_point limit = Clock::now() + std::chrono::seconds(60);
        bool open = true;
        // The loop stops at end of file, at the 60 s safety limit, or at the kill time. A 5 ms
        // poll keeps the kill within a few milliseconds of its target.
        while (open && Clock::now() < limit && (!killAt || Clock::now() < *killAt)) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 5) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) {
                open = false;
                break;
            }
            const auto now = Clock::now();
            // The kill is timed from the first data received, not from fork, so login time does
            // not shift it.
            if (!killAt) killAt = now + killAfter;  // timed from the first item
            pending.append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
                read.push_back({pending.substr(0, nl), now});
                pending.erase(0, nl + 1);
            }
        }
        // SIGKILL gives the child no chance to tidy up, so the profile is left as a sudden stop
        // leaves it.
        kill(pid, SIGKILL);
        const Clock::time_point killed = Clock::now();
        int status = 0;
        waitpid(pid, &status, 0);
        // Lines written before the kill but not yet taken from the pipe were read all the same.
        for (char buf[4096];;) {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            pending.append(buf, static_cast<std::size_t>(n));
        }
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            read.push_back({pending.substr(0, nl), killed});
            pending.erase(0, nl + 1);
        }
        close(fds[0]);
        // If the child ended on its own, the kill proved nothing, so the case stops here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the download ended before the kill";
        ASSERT_LT(read.size(), items.size());

        // A whole file; once the next start has merged what the download left, it holds the
        // items read in order, at least those read a second before, and then the old item.
        MarkupDoc doc;
        // Load fails on a torn or half-written file, so passing shows the profile is whole.
        ASSERT_TRUE(doc.Load(store_.ProfilePath())) << doc.GetResult();
        // Merges the leftover temporary files, as the next start would, before the list is read.
        store_.RemoveStaleTemps();
        std::vector<ItemRecord> stored = StoredItems();
        ASSERT_FALSE(stored.empty());
        EXPECT_EQ(stored.back().id, "1");
        stored.pop_back();
        // A page is journaled before its items go to the front: a kill between the two keeps
        // up to one page more than the front was told, never anything it was told out of order.
        constexpr std::size_t kPageItems = 20;
        // A page is saved before the front hears of it, so the store can hold at most one page, 20
        // items, more than was read.
        ASSERT_LE(stored.size(), read.size() + kPageItems);
        for (std::size_t i = 0; i < std::min(stored.size(), read.size()); ++i)
            ASSERT_EQ(stored[i].id, read[i].first);
        // due counts the items whose lines arrived more than a second before the kill; all of them
        // must be stored.
        std::size_t due = 0;
        while (due < read.size() && read[due].second < killed - std::chrono::seconds(1)) ++due;
        EXPECT_GE(stored.size(), due) << read.size() << " read";
        // due above zero keeps the check above from passing with nothing at all to compare.
        EXPECT_GT(due, 0u);
    }
}

}  // namespace
}  // namespace sorvane
