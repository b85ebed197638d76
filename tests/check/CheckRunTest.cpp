// SPDX-License-Identifier: GPL-3.0-or-later
// Check runs over a recorded front, searching the simulated marketplace through its proxy.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check/CheckRun.h"
#include "check/CheckTexts.h"
#include "check/RecordingCheckFront.h"
#include "common/CodePageConverter.h"
#include "support/MarketSimProcess.h"
#include "support/RefusingPort.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using test::RecordingCheckFront;
using Clock = std::chrono::steady_clock;

// The simulated marketplace for the whole suite, reached as the proxy.
std::string CatalogJson();

class CheckRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new test::TempDir;
        s_sim = new test::MarketSimProcess(test::CatalogArgs(*s_dir, CatalogJson()));
    }
    static void TearDownTestSuite() {
        delete s_sim;
        delete s_dir;
    }
    void SetUp() override {
        ASSERT_TRUE(s_sim->ok());
        s_sim->UseAsProxy();
    }

    CheckOptions Options(std::chrono::milliseconds pause) const {
        CheckOptions o;
        o.dataDir = m_dataDir.path();
        o.evidenceDir = m_dataDir.path() + "evidence/";
        o.pause = pause;
        o.timeouts.connectMs = 2000;
        o.timeouts.connectRetries = 0;
        o.timeouts.receiveIdleMs = 10000;
        return o;
    }
    // Starts a run over `items`; the front records it.
    std::shared_ptr<CheckRun> Start(const std::vector<ItemRecord>& items,
                                    std::chrono::milliseconds pause, std::vector<int> rows = {}) {
        auto run = CheckRun::Create(items, std::move(rows), m_front, Options(pause));
        EXPECT_TRUE(run->Start());
        m_runs.push_back(run);
        return run;
    }
    // Every run must have ended before the test leaves: its workers hold the front.
    void TearDown() override {
        for (auto& run : m_runs) {
            run->Stop();
            run->WaitUntilEnded();
        }
    }

    static test::TempDir* s_dir;
    static test::MarketSimProcess* s_sim;
    test::TempDir m_dataDir;
    std::shared_ptr<RecordingCheckFront> m_front = std::make_shared<RecordingCheckFront>();
    std::vector<std::shared_ptr<CheckRun>> m_runs;
};

test::TempDir* CheckRunTest::s_dir = nullptr;
test::MarketSimProcess* CheckRunTest::s_sim = nullptr;

ItemRecord Item(const std::string& name, const std::string& id) {
    return ItemRecord{name, "http://item.market.test/item.htm?id=" + id, id};
}

// Items of the suite's catalog. IDs are long and unrelated, so that no ID stands inside
// another on a result page.
const ItemRecord kLamp = Item("Alpha Lamp", "5550001");
const ItemRecord kVaseA = Item("Twin Vase", "5550002");
const ItemRecord kVaseB = Item("Twin Vase", "5550003");
const ItemRecord kVaseLower = Item("twin vase", "5550004");
const ItemRecord kHiddenCup = Item("Hidden Cup", "5550005");
const ItemRecord kMugListed = Item("Pair Mug", "5550006");
const ItemRecord kMugHidden = Item("Pair Mug", "5550007");
const ItemRecord kBroken = Item("Broken Search", "5550008");
const ItemRecord kTeaCup = Item("\xba\xec\xc9\xab\xb2\xe8\xb1\xad", "5550009");  // 红色茶杯
const ItemRecord kCaptcha = Item("Captcha Wall", "5550010");
const ItemRecord kStalled = Item("Stalled Search", "5550011");
const ItemRecord kDripping = Item("Dripping Search", "5550012");

TEST_F(CheckRunTest, EveryRowGetsTheVerdictOfItsSearch) {
    struct Case {
        ItemRecord item;
        Verdict verdict;
        int page = 0;
    };
    const std::vector<Case> cases = {
        {kLamp, Verdict::Normal, 1},
        {kVaseA, Verdict::Duplicate, 1},      // both rows of a pair
        {kVaseLower, Verdict::Normal, 1},     // differs only in case: not a duplicate
        {kHiddenCup, Verdict::Shielded},      // missed twice
        {kMugListed, Verdict::Duplicate, 1},  // its twin is shielded but still stands in the list
        {kVaseB, Verdict::Duplicate, 1},
        {kMugHidden, Verdict::Shielded},  // never tested for a duplicate
        {kBroken, Verdict::Failed},       // the search page did not arrive
        {kTeaCup, Verdict::Normal, 1},
        {kCaptcha, Verdict::Failed},          // a verification page is no answer
        {Item("null", ""), Verdict::Failed},  // no number: found on no page, and no miss either
    };
    std::vector<ItemRecord> items;
    for (const auto& c : cases) items.push_back(c.item);
    auto run = Start(items, 0ms);
    ASSERT_TRUE(m_front->WaitForEnd());
    run->WaitUntilEnded();

    const auto records = m_front->Records();
    ASSERT_EQ(records.size(), cases.size());
    for (std::size_t row = 0; row < cases.size(); ++row) {
        const RowRecord& r = records.at(static_cast<int>(row));
        EXPECT_EQ(VerdictKey(r.verdict), VerdictKey(cases[row].verdict)) << "row " << row;
        EXPECT_EQ(r.page, cases[row].page) << "row " << row;
        EXPECT_EQ(r.item.id, cases[row].item.id);
        EXPECT_EQ(r.checkedAt.size(), 20u) << r.checkedAt;
        // Evidence is kept for a miss only.
        EXPECT_EQ(r.evidence.empty(), r.verdict != Verdict::Shielded) << "row " << row;
        if (!r.evidence.empty()) {
            EXPECT_TRUE(std::filesystem::exists(r.evidence));
        }
    }
    // A failed row says why, by its own cause.
    const std::map<std::string, std::string> reasons = {
        {"5550008", "搜索网站出错（HTTP 500）"},
        {"5550010", "搜索网站要求安全验证"},
        {"", "宝贝没有编号，无法检测"},
    };
    for (const auto& [row, r] : records) {
        if (r.verdict != Verdict::Failed) continue;
        ASSERT_TRUE(reasons.count(r.item.id)) << r.item.id;
        EXPECT_EQ(GbkToUtf8(r.reason), reasons.at(r.item.id)) << r.item.id;
    }
    for (const auto& [row, count] : m_front->Begun()) EXPECT_EQ(count, 1) << "row " << row;
    EXPECT_EQ(m_front->Ends(), 1);
    EXPECT_EQ(m_front->Outcome(), RunOutcome::Finished);
    EXPECT_TRUE(m_front->Messages().empty());
    const auto names = m_front->BegunNames();
    for (const auto& c : cases)
        EXPECT_NE(std::find(names.begin(), names.end(), c.item.name), names.end());
    // A shielded item's last result page is kept as the miss record.
    const std::string record = test::ReadFile(m_dataDir.path() + "noresult.txt");
    EXPECT_FALSE(record.empty());
}

TEST_F(CheckRunTest, TheRunEndsOnceWhenItsLastWorkerEnds) {
    auto run = Start({kLamp}, 300ms);
    ASSERT_TRUE(m_front->WaitForEnd());
    // The idle workers ended long before row 0 had its verdict; only the last one spoke.
    EXPECT_EQ(m_front->VerdictOf(0), Verdict::Normal);
    run->WaitUntilEnded();
    EXPECT_EQ(m_front->Ends(), 1);
    EXPECT_EQ(m_front->Outcome(), RunOutcome::Finished);
}

TEST_F(CheckRunTest, StopCutsTheRowsUnderCheckShortAndLeavesTheRestEmpty) {
    std::vector<ItemRecord> items;
    for (int i = 0; i < 9; ++i) items.push_back(i % 2 ? kTeaCup : kLamp);
    auto run = Start(items, 300ms);
    // Stop while all three workers are on rows 3, 4 and 5.
    ASSERT_TRUE(m_front->WaitUntil([&] {
        return m_front->UnderCheckUnlocked(3) && m_front->UnderCheckUnlocked(4) &&
               m_front->UnderCheckUnlocked(5);
    }));
    const auto stoppedAt = Clock::now();
    run->Stop();
    ASSERT_TRUE(m_front->WaitForEnd());
    EXPECT_LT(Clock::now() - stoppedAt, 5s);

    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(m_front->VerdictOf(row), Verdict::Duplicate) << "row " << row;
    // Under check at the stop: no verdict, neither a miss nor a pass.
    for (int row = 3; row < 9; ++row) EXPECT_EQ(m_front->VerdictOf(row), Verdict::None) << row;
    const auto begun = m_front->Begun();
    for (int row = 6; row < 9; ++row) EXPECT_EQ(begun.count(row), 0u) << "row " << row;
    EXPECT_EQ(m_front->Outcome(), RunOutcome::Stopped);
}

TEST_F(CheckRunTest, StopTakesEffectDuringStalledAndDrippingSearches) {
    for (const ItemRecord& item : {kStalled, kDripping}) {
        auto front = std::make_shared<RecordingCheckFront>();
        auto run = CheckRun::Create({item, item, item, kLamp}, {}, front, Options(0ms));
        ASSERT_TRUE(run->Start());
        m_runs.push_back(run);
        ASSERT_TRUE(front->WaitUntil([&] { return front->UnderCheckUnlocked(2); }));
        std::this_thread::sleep_for(300ms);  // the three searches now wait on the server
        const auto stoppedAt = Clock::now();
        run->Stop();
        ASSERT_TRUE(front->WaitForEnd(10s));
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stoppedAt);
        EXPECT_LT(took, 5s) << took.count();
        std::printf("stop took %lld ms during %s searches\n", static_cast<long long>(took.count()),
                    item.name.c_str());
        for (int row = 0; row < 4; ++row) EXPECT_EQ(front->VerdictOf(row), Verdict::None);
        EXPECT_EQ(front->Outcome(), RunOutcome::Stopped);
    }
}

TEST_F(CheckRunTest, ASiteThatRefusesSearchesStopsTheRun) {
    std::vector<ItemRecord> items(12, kCaptcha);
    items.push_back(kLamp);
    auto run = Start(items, 0ms);
    ASSERT_TRUE(m_front->WaitForEnd());
    EXPECT_EQ(m_front->Outcome(), RunOutcome::Failed);
    // Told by its cause: a verification page, not a fault of the network.
    EXPECT_EQ(m_front->Messages(),
              std::vector<std::string>{TextSearchRefused(Utf8ToGbk("搜索网站要求安全验证"))});
    // Five failures in a row, plus at most the two searches that were already under way.
    const auto records = m_front->Records();
    int failed = 0;
    for (const auto& [row, r] : records) failed += r.verdict == Verdict::Failed;
    EXPECT_GE(failed, 5);
    EXPECT_LE(failed, 7);
    EXPECT_EQ(m_front->VerdictOf(12), Verdict::None);
}

TEST_F(CheckRunTest, ASearchHostThatRefusesConnectionsIsToldAsSuch) {
    test::RefusingPort refusing;
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(refusing.port())).c_str(), 1);
    auto run = Start(std::vector<ItemRecord>(8, kLamp), 0ms);
    ASSERT_TRUE(m_front->WaitForEnd());
    EXPECT_EQ(m_front->Outcome(), RunOutcome::Failed);
    const std::string cause = Utf8ToGbk("无法连接到搜索网站");
    EXPECT_EQ(m_front->Messages(), std::vector<std::string>{TextSearchRefused(cause)});
    for (const auto& [row, r] : m_front->Records()) {
        if (r.verdict == Verdict::Failed) {
            EXPECT_EQ(r.reason, cause) << row;
        }
    }
}

TEST_F(CheckRunTest, OnlyTheGivenRowsAreChecked) {
    auto run = Start({kLamp, kVaseA, kVaseB, kHiddenCup}, 0ms, {1, 3});
    ASSERT_TRUE(m_front->WaitForEnd());
    const auto records = m_front->Records();
    ASSERT_EQ(records.size(), 2u);
    // Duplicates are still counted over the whole list.
    EXPECT_EQ(records.at(1).verdict, Verdict::Duplicate);
    EXPECT_EQ(records.at(3).verdict, Verdict::Shielded);
}

TEST_F(CheckRunTest, ThreeWorkersCheckEveryRowExactlyOnce) {
    // Many short runs with no pause, so the workers race for the counter.
    for (int round = 0; round < 4; ++round) {
        for (int rows = 1; rows <= 7; ++rows) {
            std::vector<ItemRecord> items;
            for (int i = 0; i < rows; ++i) items.push_back(i % 3 ? kLamp : kTeaCup);
            auto front = std::make_shared<RecordingCheckFront>();
            auto run = CheckRun::Create(items, {}, front, Options(0ms));
            ASSERT_TRUE(run->Start());
            run->WaitUntilEnded();
            const auto begun = front->Begun();
            EXPECT_EQ(begun.size(), static_cast<std::size_t>(rows));
            for (int row = 0; row < rows; ++row) {
                EXPECT_EQ(begun.count(row) ? begun.at(row) : 0, 1) << rows << " rows, row " << row;
                EXPECT_NE(front->VerdictOf(row), Verdict::None) << rows << " rows, row " << row;
            }
            EXPECT_EQ(front->Ends(), 1);
            EXPECT_EQ(front->Outcome(), RunOutcome::Finished);
        }
    }
}

TEST(CheckRunStart, NoWorkerStartedMeansNoRunAndNoWord) {
    auto front = std::make_shared<RecordingCheckFront>();
    auto run = CheckRun::Create({kLamp}, {}, front, CheckOptions{});
    EXPECT_FALSE(run->Start([](std::function<void()>) { return std::thread(); }));
    EXPECT_TRUE(run->Ended());
    EXPECT_EQ(front->Ends(), 0);
}

TEST(CheckRunStart, OneStartedWorkerStillEndsTheRun) {
    auto front = std::make_shared<RecordingCheckFront>();
    CheckOptions options;
    options.pause = 0ms;
    auto run = CheckRun::Create({}, {}, front, options);
    int launched = 0;
    ASSERT_TRUE(run->Start([&](std::function<void()> worker) {
        if (launched++ > 0) return std::thread();
        return std::thread(std::move(worker));
    }));
    run->WaitUntilEnded();
    EXPECT_EQ(front->Ends(), 1);
}

// A search whose answer changes from one request to the next, which the simulator's
// fixed catalog cannot give. It stands in as the proxy; an empty page answers 500.
class ScriptedSearch {
public:
    explicit ScriptedSearch(std::vector<std::string> pages) : m_pages(std::move(pages)) {
        m_server.Get(R"(.*)", [this](const httplib::Request&, httplib::Response& res) {
            const std::size_t n = m_served++;
            const std::string page = n < m_pages.size() ? m_pages[n] : std::string();
            if (page.empty()) {
                res.status = 500;
                return;
            }
            res.set_content(page, "text/html; charset=GBK");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Stopping a server whose loop has not begun would leave the loop running.
        while (!m_server.is_running()) std::this_thread::sleep_for(1ms);
    }
    ~ScriptedSearch() {
        m_server.stop();
        m_thread.join();
    }
    void UseAsProxy() const {
        setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(m_port)).c_str(), 1);
    }
    std::size_t Served() const { return m_served; }

private:
    std::vector<std::string> m_pages;
    std::atomic<std::size_t> m_served{0};
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(CheckRunTest, TheRepeatSearchDecidesAMiss) {
    const std::string miss = "<html><body>" + Utf8ToGbk("没有找到相关的宝贝") + "</body></html>";
    const std::string found =
        "<html><a href=\"http://item.market.test/item.htm?id=5550001\">Alpha Lamp</a></html>";
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        Verdict verdict;
    };
    const Case cases[] = {
        {"missed, then found", {miss, found}, Verdict::Normal},
        {"missed, then the page failed", {miss, ""}, Verdict::Failed},
        {"the first page failed", {""}, Verdict::Failed},
        {"missed twice", {miss, miss}, Verdict::Shielded},
    };
    for (const auto& c : cases) {
        // The run's first search is for a text that no title holds.
        std::vector<std::string> pages = {miss};
        pages.insert(pages.end(), c.pages.begin(), c.pages.end());
        ScriptedSearch search(pages);
        search.UseAsProxy();
        auto front = std::make_shared<RecordingCheckFront>();
        auto run = CheckRun::Create({kLamp}, {}, front, Options(0ms));
        ASSERT_TRUE(run->Start());
        run->WaitUntilEnded();
        EXPECT_EQ(front->VerdictOf(0), c.verdict) << c.what;
        // A miss that stands is looked up on the item's page too (here a 500: cause unknown).
        EXPECT_EQ(search.Served(), pages.size() + (c.verdict == Verdict::Shielded ? 1 : 0))
            << c.what;
    }
}

// The suite's marketplace: the items above, two of them shielded, and a search for
// "Broken" that answers 500. Titles are UTF-8 here and served as GBK.
std::string CatalogJson() {
    return R"({
  "sellers": [{"name": "checker", "password": "pw", "items": [
    {"id": "5550001", "title": "Alpha Lamp"},
    {"id": "5550002", "title": "Twin Vase"},
    {"id": "5550003", "title": "Twin Vase"},
    {"id": "5550004", "title": "twin vase"},
    {"id": "5550005", "title": "Hidden Cup", "shielded": true},
    {"id": "5550006", "title": "Pair Mug"},
    {"id": "5550007", "title": "Pair Mug", "shielded": true},
    {"id": "5550008", "title": "Broken Search"},
    {"id": "5550009", "title": "红色茶杯"},
    {"id": "5550010", "title": "Captcha Wall"},
    {"id": "5550011", "title": "Stalled Search"},
    {"id": "5550012", "title": "Dripping Search"}
  ]}],
  "faults": [
    {"path": "/search", "query": "Broken", "status": 500},
    {"path": "/search", "query": "Captcha", "captcha": true},
    {"path": "/search", "query": "Stalled", "stall_seconds": 60, "stall_after_bytes": 10},
    {"path": "/search", "query": "Dripping", "drip_seconds": 0.5}
  ]
})";
}

}  // namespace
}  // namespace sorvane
