#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/CodePageConverter.h"
#include "download/DownloadWorker.h"
#include "download/RecordingWindow.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using test::MarketSimProcess;
using test::RecordingWindow;
using test::TempDir;

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

std::string Link(const std::string& id) { return "http://item.market.test/item.htm?id=" + id; }

// Seller "seller01" with old items in the profile; the simulator holds what a test puts
// into its catalog.
class DownloadWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_.path() + "profile");
        ASSERT_TRUE(test::WriteFile(store_.ProfilePath(),
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
                                    "<zhanggui name=\"seller01\" pass=\"secret\">\n"
                                    "<baobei name=\"old\" link=\"http://old/1\" id=\"1\"/>\n"
                                    "</zhanggui>\n</data>\n"));
        options_.programDir = dir_.path();
        options_.failWait = std::chrono::milliseconds(0);
        options_.finishWait = std::chrono::milliseconds(0);
        options_.timeouts.connectRetries = 0;
        options_.timeouts.receiveIdleMs = 10000;
    }

    // Items as [id, UTF-8 title] for seller01 (password "secret").
    void StartSim(const std::vector<std::pair<std::string, std::string>>& items,
                  nlohmann::json extra = nlohmann::json::object(), int pageSize = 20) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, title] : items) list.push_back({{"id", id}, {"title", title}});
        extra["list_page_size"] = pageSize;
        extra["sellers"] = nlohmann::json::array(
            {{{"name", "seller01"}, {"password", "secret"}, {"items", list}}});
        sim_ = std::make_unique<MarketSimProcess>(test::CatalogArgs(dir_, extra.dump()));
        ASSERT_TRUE(sim_->ok());
        sim_->UseAsProxy();
    }

    std::vector<ItemRecord> StoredItems() {
        std::string password;
        std::vector<ItemRecord> items;
        EXPECT_TRUE(store_.LoadShopkeeper("seller01", password, items));
        return items;
    }

    void Run(RecordingWindow& window) { DownloadWorker(window, app_, options_); }

    TempDir dir_;
    ProfileStore store_{dir_.path()};
    DownloadOptions options_;
    CSorvaneApp app_;
    std::unique_ptr<MarketSimProcess> sim_;
};

const std::vector<std::string> kDisableAll = {
    "enable 1000 off", "enable 1008 off", "enable 1001 off", "enable 1002 off", "enable 1003 off"};

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(DownloadWorkerTest, WindowCallsOfOneShortDownload) {
    StartSim({{"101", "红色杯子"}, {"102", "Blue cup"}});
    RecordingWindow window("seller01", "secret");
    Run(window);

    const std::vector<std::string> expected = Concat(
        kDisableAll, {"text 1013", "text 1014", "progress " + G("准备登陆用户：") + "seller01",
                      "progress " + G("登陆用户") + "seller01" + G("成功！"),
                      "progress " + G("正在下载第1页信息..."),
                      "row " + G("红色杯子") + "|" + Link("101") + "|101",
                      "row Blue cup|" + Link("102") + "|102",
                      "progress " + G("正在下载第2页信息..."), "hide", "account controls on"});
    EXPECT_EQ(window.Calls(), expected);

    const std::vector<ItemRecord> stored = StoredItems();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].name, G("红色杯子"));
    EXPECT_EQ(stored[0].link, Link("101"));
    EXPECT_EQ(stored[0].id, "101");
    EXPECT_EQ(stored[1].name, "Blue cup");
}

TEST_F(DownloadWorkerTest, LoginFailureKeepsTheLastDownload) {
    StartSim({{"101", "cup"}});
    const std::string before = test::ReadFile(store_.ProfilePath());
    RecordingWindow window("seller01", "wrong");
    Run(window);

    const std::vector<std::string> expected = Concat(
        kDisableAll,
        {"text 1013", "text 1014", "progress " + G("准备登陆用户：") + "seller01",
         "progress " + G("登陆用户") + "seller01" + G("失败，请检查帐户信息！"), "hide",
         "enable 1000 on", "enable 1008 on", "enable 1001 on", "enable 1002 on", "enable 1003 on"});
    EXPECT_EQ(window.Calls(), expected);
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
}

TEST_F(DownloadWorkerTest, ListPagesInOrderWithTheirTitlesCut) {
    // 45 items over three pages of 20: two share a title, link texts hold ">" and "<", one
    // title is longer than the item pattern takes.
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 45; ++i)
        items.push_back({std::to_string(1000 + i), "商品" + std::to_string(i)});
    items[3].second = "同名宝贝";
    items[25].second = "同名宝贝";
    items[30].second = "a > b";
    items[31].second = "a <b> c";
    items[40].second =
        std::string(60, 'x') + "长长长长长长长长长长长长长长长长长长长长长长";  // 104 bytes
    StartSim(items);

    RecordingWindow window("seller01", "secret");
    Run(window);

    std::vector<std::vector<std::string>> expected;
    for (int i = 0; i < 45; ++i) {
        if (i == 40) continue;
        std::string title = G(items[static_cast<std::size_t>(i)].second.c_str());
        if (i == 30) title = "a  b";
        if (i == 31) title = "a ";
        expected.push_back({title, Link(items[static_cast<std::size_t>(i)].first),
                            items[static_cast<std::size_t>(i)].first});
    }
    EXPECT_EQ(window.Rows(), expected);

    std::vector<std::string> pages;
    for (const std::string& call : window.Calls())
        if (call.find(G("页信息")) != std::string::npos) pages.push_back(call);
    EXPECT_EQ(pages, (std::vector<std::string>{"progress " + G("正在下载第1页信息..."),
                                               "progress " + G("正在下载第2页信息..."),
                                               "progress " + G("正在下载第3页信息..."),
                                               "progress " + G("正在下载第4页信息...")}));

    const std::vector<ItemRecord> stored = StoredItems();
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(stored[i].name, expected[i][0]) << i;
        EXPECT_EQ(stored[i].id, expected[i][2]) << i;
    }
}

TEST_F(DownloadWorkerTest, SellerWithoutItemsEmptiesTheStoredList) {
    StartSim({});
    RecordingWindow window("seller01", "secret");
    Run(window);
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_TRUE(StoredItems().empty());
    const std::vector<std::string> calls = window.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 3], "progress " + G("正在下载第1页信息..."));
    EXPECT_EQ(calls.back(), "account controls on");
}

TEST_F(DownloadWorkerTest, CancelTakesEffectAtTheNextCheckPoint) {
    std::vector<std::pair<std::string, std::string>> items;
    for (int i = 0; i < 30; ++i)
        items.push_back({std::to_string(500 + i), "t" + std::to_string(i)});

    const struct {
        const char* what;
        std::string cancelAt;  // progress text on which Cancel is pressed
        std::size_t rows;      // rows shown and items stored
        bool profileUntouched;
    } cases[] = {
        {"while logging in", G("准备登陆用户：") + "seller01", 0, true},
        {"before page 1", G("正在下载第1页信息..."), 0, false},
        {"before page 2", G("正在下载第2页信息..."), 20, false},
    };
    StartSim(items);
    const std::string original = test::ReadFile(store_.ProfilePath());
    for (const auto& c : cases) {
        ASSERT_TRUE(test::WriteFile(store_.ProfilePath(), original));
        RecordingWindow window("seller01", "secret");
        window.onProgress = [&](const std::string& text) {
            if (text == c.cancelAt) app_.m_bDownloading = false;
        };
        Run(window);

        const std::vector<std::string> calls = window.Calls();
        ASSERT_GE(calls.size(), 3u) << c.what;
        EXPECT_EQ(calls[calls.size() - 2], "hide") << c.what;
        EXPECT_EQ(calls.back(), "account controls on") << c.what;
        EXPECT_EQ(window.Rows().size(), c.rows) << c.what;
        if (c.profileUntouched) {
            // The login still finishes and says so.
            EXPECT_EQ(calls[calls.size() - 3],
                      "progress " + G("登陆用户") + "seller01" + G("成功！"));
            EXPECT_EQ(test::ReadFile(store_.ProfilePath()), original) << c.what;
        } else {
            EXPECT_EQ(StoredItems().size(), c.rows) << c.what;
        }
    }
}

TEST_F(DownloadWorkerTest, SiteThatNeverRunsOutIsCutOff) {
    // Every page number gets the same two anchors.
    const std::string anchors =
        "<A HREF=\"http://item.market.test/auction/item_detail.htm?item_num_id=7\" "
        "target=\"_blank\" title=\"a\">a</A>\r\n"
        "<A HREF=\"http://item.market.test/auction/item_detail.htm?item_num_id=8\" "
        "target=\"_blank\" title=\"b\">b</A>\r\n";
    const struct {
        const char* what;
        std::string count;
        int pageLimit;
        std::size_t pages;
    } cases[] = {
        {"a page past the count", "共有3条记录", 1000, 3},
        {"no count: the page limit", "", 7, 7},
    };
    for (const auto& c : cases) {
        sim_.reset();
        StartSim({}, {{"faults",
                       {{{"path", "/auction/goods/goods_on_sale.htm"},
                         {"body", c.count + "\r\n" + anchors}}}}});
        options_.pageLimit = c.pageLimit;
        RecordingWindow window("seller01", "secret");
        Run(window);
        EXPECT_EQ(window.Rows().size(), 2 * c.pages) << c.what;
        EXPECT_EQ(StoredItems().size(), 2 * c.pages) << c.what;
    }
}

TEST_F(DownloadWorkerTest, AccountGoneMeanwhileShowsWithoutStoring) {
    StartSim({{"101", "cup"}});
    ASSERT_EQ(store_.RemoveShopkeeper("seller01"), 1);
    const std::string before = test::ReadFile(store_.ProfilePath());
    RecordingWindow window("seller01", "secret");
    Run(window);
    EXPECT_EQ(window.Rows().size(), 1u);
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
    for (const std::string& call : window.Calls()) EXPECT_NE(call.rfind("message", 0), 0u) << call;
}

// Runs the download in a child whose file-size limit makes profile saves fail, and returns
// the window calls it made.
std::vector<std::string> RunWithFileSizeLimit(CSorvaneApp& app, const DownloadOptions& options,
                                              rlim_t limit) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        RecordingWindow window("seller01", "secret");
        DownloadWorker(window, app, options);
        std::string out;
        for (const std::string& call : window.Calls()) out += call + '\n';
        const ssize_t written = write(fds[1], out.data(), out.size());
        _exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::string> calls;
    for (std::size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
        calls.push_back(out.substr(at, nl - at));
    return calls;
}

TEST_F(DownloadWorkerTest, ClearThatCannotBeSavedStopsBeforeAnyPage) {
    StartSim({{"101", "cup"}});
    const std::string before = test::ReadFile(store_.ProfilePath());
    const std::vector<std::string> calls = RunWithFileSizeLimit(app_, options_, 16);
    ASSERT_FALSE(calls.empty());
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find(G("正在下载第")), std::string::npos) << call;
        EXPECT_NE(call.rfind("row", 0), 0u) << call;
    }
    const std::vector<std::string> tail(calls.end() - 3, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"progress " + G("无法保存配置文件，下载已停止！"),
                                              "hide", "account controls on"}));
    EXPECT_EQ(test::ReadFile(store_.ProfilePath()), before);
}

TEST_F(DownloadWorkerTest, AppendsThatCannotBeSavedAreToldOnce) {
    StartSim({{"101", "cup"}, {"102", "mug"}, {"103", "jar"}});
    // Big enough for the cleared file, too small for one more item.
    TempDir scratch;
    std::filesystem::create_directories(scratch.path() + "profile");
    ProfileStore copy(scratch.path());
    ASSERT_TRUE(test::WriteFile(copy.ProfilePath(), test::ReadFile(store_.ProfilePath())));
    ASSERT_EQ(copy.ClearItems("seller01"), StoreResult::Ok);
    const rlim_t cleared = test::ReadFile(copy.ProfilePath()).size();

    const std::vector<std::string> calls = RunWithFileSizeLimit(app_, options_, cleared + 8);
    int rows = 0;
    std::vector<std::string> messages;
    for (const std::string& call : calls) {
        if (call.rfind("row", 0) == 0) ++rows;
        if (call.rfind("message", 0) == 0) messages.push_back(call);
    }
    const std::string told = G("有3个宝贝未能保存到配置文件！");
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(messages, std::vector<std::string>{"message " + told});
    const std::vector<std::string> tail(calls.end() - 4, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"progress " + told, "message " + told, "hide",
                                              "account controls on"}));
    EXPECT_TRUE(StoredItems().empty());
}

}  // namespace
}  // namespace sorvane
