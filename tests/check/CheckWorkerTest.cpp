// Check runs over a fake item list, searching the simulated marketplace through its proxy.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check/CheckWorker.h"
#include "check/FakeMainWindow.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using test::FakeItem;
using test::FakeMainWindow;

// The system's texts as GBK bytes.
const std::string kCheckingItem = "\xd5\xfd\xd4\xda\xbc\xec\xb2\xe2\xb1\xa6\xb1\xb4\xa3\xba";
const std::string kUnderCheck = "\xbc\xec\xb2\xe2\xd6\xd0....";
const std::string kShielded =
    "\xb8\xc3\xb1\xa6\xb1\xb4\xbf\xc9\xc4\xdc\xb1\xbb\xc6\xc1\xb1\xce\xa3\xa1";
const std::string kDuplicate = "\xb1\xa6\xb1\xb4\xc3\xfb\xb3\xc6\xd6\xd8\xb8\xb4\xa3\xa1";
const std::string kNormal = "\xd7\xb4\xcc\xac\xd5\xfd\xb3\xa3";
const std::string kFailed = "\xbc\xec\xb2\xe2\xca\xa7\xb0\xdc";
const std::string kStopped = "\xcd\xa3\xd6\xb9\xbc\xec\xb2\xe2";
const std::string kFinished = "\xbc\xec\xb2\xe2\xcd\xea\xb1\xcf\xa3\xa1";
const std::string kEmptyList =
    "\xb1\xa6\xb1\xb4\xc1\xd0\xb1\xed\xd6\xd0\xc3\xbb\xd3\xd0\xb1\xa6\xb1\xb4\xa3\xac\xd1\xa1"
    "\xd6\xd0\xd3\xc3\xbb\xa7\xc3\xfb\xba\xf3\xb5\xe3\xbb\xf7\"\xcf\xc2\xd4\xd8\xb1\xa6\xb1\xb4"
    "\" \xb0\xb4\xc5\xa5\xcf\xc2\xd4\xd8\xb1\xa6\xb1\xb4\xa1\xa3";
const std::string kNextPage = "\xcf\xc2\xd2\xbb\xd2\xb3";

bool IsVerdict(const std::string& s) {
    return s == kShielded || s == kDuplicate || s == kNormal || s == kFailed;
}

// The simulated marketplace for the whole suite, reached as the proxy.
std::string CatalogJson();

class CheckRun : public ::testing::Test {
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
    // Every worker must be gone before the window and the run state go.
    void TearDown() override {
        if (m_window && !m_window->WaitForEnds(m_expectedEnds)) {
            ADD_FAILURE() << "workers still running";
            (void)m_window.release();  // a worker may still touch it
            (void)m_app.release();
        }
    }

    FakeMainWindow& Window(const std::vector<FakeItem>& items) {
        EXPECT_FALSE(m_window) << "one window per test";
        m_window = std::make_unique<FakeMainWindow>(items);
        return *m_window;
    }
    CheckOptions Options(std::chrono::milliseconds pause) const {
        CheckOptions o;
        o.programDir = m_programDir.path();
        o.pause = pause;
        o.timeouts.connectMs = 2000;
        o.timeouts.connectRetries = 0;
        o.timeouts.receiveIdleMs = 10000;
        return o;
    }
    bool Start(std::chrono::milliseconds pause) {
        const bool started = StartCheckRun(*m_window, *m_app, Options(pause));
        if (started) m_expectedEnds += kCheckWorkerCount;
        return started;
    }
    bool WaitForEnd() { return m_window->WaitForEnds(m_expectedEnds); }

    static test::TempDir* s_dir;
    static test::MarketSimProcess* s_sim;
    test::TempDir m_programDir;
    std::unique_ptr<CSorvaneApp> m_app = std::make_unique<CSorvaneApp>();
    std::unique_ptr<FakeMainWindow> m_window;
    int m_expectedEnds = 0;
};

test::TempDir* CheckRun::s_dir = nullptr;
test::MarketSimProcess* CheckRun::s_sim = nullptr;

// How often each row was begun (检测中.... written) and given a verdict.
struct RowCounts {
    std::map<int, int> begun;
    std::map<int, int> verdicts;
};
RowCounts CountWrites(FakeMainWindow& w) {
    RowCounts c;
    for (const auto& write : w.StatusWrites()) {
        if (write.text == kUnderCheck) ++c.begun[write.row];
        if (IsVerdict(write.text)) ++c.verdicts[write.row];
    }
    return c;
}

TEST_F(CheckRun, AnEmptyListIsRefusedWithItsMessage) {
    auto& w = Window({});
    m_app->m_nNextCheckRow = 7;
    EXPECT_FALSE(Start(0ms));
    EXPECT_EQ(w.Messages(), std::vector<std::string>{kEmptyList});
    EXPECT_FALSE(m_app->m_bChecking);
    EXPECT_EQ(m_app->m_nNextCheckRow, 7);
    EXPECT_TRUE(w.Enabled(kStartCheckButton));
    EXPECT_TRUE(w.StatusHistory().empty());
}

// Items of the suite's catalog. IDs are long and unrelated, so that no ID stands inside
// another on a result page.
const FakeItem kLamp{"Alpha Lamp", "5550001"};
const FakeItem kVaseA{"Twin Vase", "5550002"};
const FakeItem kVaseB{"Twin Vase", "5550003"};
const FakeItem kVaseLower{"twin vase", "5550004"};
const FakeItem kHiddenCup{"Hidden Cup", "5550005"};
const FakeItem kMugListed{"Pair Mug", "5550006"};
const FakeItem kMugHidden{"Pair Mug", "5550007"};
const FakeItem kBroken{"Broken Search", "5550008"};
const FakeItem kTeaCup{"\xba\xec\xc9\xab\xb2\xe8\xb1\xad", "5550009"};  // 红色茶杯

TEST_F(CheckRun, EveryRowGetsTheVerdictOfItsSearch) {
    struct Case {
        FakeItem item;
        std::string verdict;
    };
    const std::vector<Case> cases = {
        {kLamp, kNormal},         {kVaseA, kDuplicate},  // both rows of a pair
        {kVaseLower, kNormal},                           // differs only in case: not a duplicate
        {kHiddenCup, kShielded},                         // missed twice
        {kMugListed, kDuplicate},  // its twin is shielded but still stands in the list
        {kVaseB, kDuplicate},     {kMugHidden, kShielded},  // never tested for a duplicate
        {kBroken, kFailed},                                 // the search page did not arrive
        {kTeaCup, kNormal},
    };
    std::vector<FakeItem> items;
    for (const auto& c : cases) items.push_back(c.item);
    auto& w = Window(items);
    // Results of an earlier run must not survive the Start.
    for (int row = 0; row < static_cast<int>(items.size()); ++row)
        w.SetItemText(row, kColStatus, kShielded);

    ASSERT_TRUE(Start(0ms));
    EXPECT_TRUE(m_app->m_bChecking);
    ASSERT_TRUE(WaitForEnd());

    const auto column = w.StatusColumn();
    for (std::size_t row = 0; row < cases.size(); ++row)
        EXPECT_EQ(column[row], cases[row].verdict) << "row " << row;
    const RowCounts counts = CountWrites(w);
    for (std::size_t row = 0; row < cases.size(); ++row) {
        EXPECT_EQ(counts.begun.at(static_cast<int>(row)), 1) << "row " << row;
        EXPECT_EQ(counts.verdicts.at(static_cast<int>(row)), 2) << "row " << row;  // old + new
    }
    EXPECT_EQ(w.StatusLine(), kFinished);
    EXPECT_TRUE(w.Enabled(kShopkeeperList));
    EXPECT_TRUE(w.Enabled(kDownloadButton));
    const auto history = w.StatusHistory();
    for (const auto& c : cases) {
        EXPECT_NE(std::find(history.begin(), history.end(), kCheckingItem + c.item.name),
                  history.end());
    }
    // A shielded item's last result page is kept as the miss record.
    const std::string record = test::ReadFile(m_programDir.path() + "noresult.txt");
    EXPECT_FALSE(record.empty());
    EXPECT_EQ(record.find(kNextPage), std::string::npos);
}

TEST_F(CheckRun, OneRowTheIdleWorkersFinishAtOnce) {
    auto& w = Window({kLamp});
    ASSERT_TRUE(Start(300ms));
    bool rowStillOpen = false;
    ASSERT_TRUE(w.WaitUntil([&] {
        if (w.EnableCallsUnlocked() < 2) return false;
        rowStillOpen = !IsVerdict(w.StatusCell(0));
        return true;
    }));
    EXPECT_TRUE(rowStillOpen) << "the two idle workers should end before row 0 has its verdict";
    EXPECT_TRUE(w.Enabled(kStartCheckButton));

    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(w.StatusColumn(), std::vector<std::string>{kNormal});
    EXPECT_EQ(w.StatusLine(), kFinished);
    const auto history = w.StatusHistory();
    EXPECT_EQ(std::count(history.begin(), history.end(), kFinished), 3);
}

TEST_F(CheckRun, StopEndsTheRunBetweenRows) {
    std::vector<FakeItem> items;
    for (int i = 0; i < 9; ++i) items.push_back(i % 2 ? kTeaCup : kLamp);
    auto& w = Window(items);
    ASSERT_TRUE(Start(300ms));
    // Stop while all three workers are on rows 3, 4 and 5.
    ASSERT_TRUE(w.WaitUntil([&] {
        return w.StatusCell(3) == kUnderCheck && w.StatusCell(4) == kUnderCheck &&
               w.StatusCell(5) == kUnderCheck;
    }));
    StopCheckRun(*m_app);
    ASSERT_TRUE(WaitForEnd());

    const auto column = w.StatusColumn();
    for (int row = 0; row < 6; ++row) EXPECT_EQ(column[row], kDuplicate) << "row " << row;
    for (int row = 6; row < 9; ++row) EXPECT_EQ(column[row], "") << "row " << row;
    EXPECT_EQ(w.StatusLine(), kStopped);
    EXPECT_TRUE(w.Enabled(kStartCheckButton));
}

TEST_F(CheckRun, StopDuringTheLastRowsEndsAsFinished) {
    auto& w = Window({kLamp, kTeaCup, kLamp, kTeaCup, kLamp});
    ASSERT_TRUE(Start(300ms));
    ASSERT_TRUE(w.WaitUntil(
        [&] { return w.StatusCell(3) == kUnderCheck && w.StatusCell(4) == kUnderCheck; }));
    StopCheckRun(*m_app);
    ASSERT_TRUE(WaitForEnd());
    for (const auto& cell : w.StatusColumn()) EXPECT_EQ(cell, kDuplicate);
    EXPECT_EQ(w.StatusLine(), kFinished);
    const auto history = w.StatusHistory();
    EXPECT_EQ(std::count(history.begin(), history.end(), kStopped), 0);
}

TEST_F(CheckRun, ThreeWorkersCheckEveryRowExactlyOnce) {
    // Many short runs with no pause, so the workers race for the counter.
    for (int round = 0; round < 4; ++round) {
        for (int rows = 1; rows <= 7; ++rows) {
            std::vector<FakeItem> items;
            for (int i = 0; i < rows; ++i) items.push_back(i % 3 ? kLamp : kTeaCup);
            FakeMainWindow w(items);
            CSorvaneApp app;
            ASSERT_TRUE(StartCheckRun(w, app, Options(0ms)));
            if (!w.WaitForEnds(kCheckWorkerCount)) std::abort();  // never free a live window
            const RowCounts counts = CountWrites(w);
            for (int row = 0; row < rows; ++row) {
                EXPECT_EQ(counts.begun.count(row) ? counts.begun.at(row) : 0, 1)
                    << rows << " rows, row " << row;
                EXPECT_TRUE(IsVerdict(w.StatusColumn()[static_cast<std::size_t>(row)]))
                    << rows << " rows, row " << row;
            }
            EXPECT_EQ(counts.begun.size(), static_cast<std::size_t>(rows));
            EXPECT_EQ(w.StatusLine(), kFinished);
        }
    }
}

TEST_F(CheckRun, AStartDuringTheLastRowBeginsAgainAtRowZero) {
    auto& w = Window({kLamp});
    ASSERT_TRUE(Start(300ms));
    ASSERT_TRUE(w.WaitUntil(
        [&] { return w.EnableCallsUnlocked() >= 2 && w.StatusCell(0) == kUnderCheck; }));
    // The old worker is still on row 0 and goes on taking rows of the new run.
    ASSERT_TRUE(Start(300ms));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(w.StatusColumn(), std::vector<std::string>{kNormal});
    EXPECT_EQ(CountWrites(w).begun.at(0), 2);
    EXPECT_EQ(w.StatusLine(), kFinished);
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

TEST_F(CheckRun, TheRepeatSearchDecidesAMiss) {
    const std::string miss = "<html><body>no such item</body></html>";
    const std::string found = "<html><a href=\"/item.htm?id=5550001\">Alpha Lamp</a></html>";
    struct Case {
        const char* what;
        std::vector<std::string> pages;
        std::string verdict;
    };
    const Case cases[] = {
        {"missed, then found", {miss, found}, kNormal},
        {"missed, then the page failed", {miss, ""}, kFailed},
        {"the first page failed", {""}, kFailed},
        {"missed twice", {miss, miss}, kShielded},
    };
    for (const auto& c : cases) {
        ScriptedSearch search(c.pages);
        search.UseAsProxy();
        FakeMainWindow w({kLamp});
        CSorvaneApp app;
        ASSERT_TRUE(StartCheckRun(w, app, Options(0ms)));
        if (!w.WaitForEnds(kCheckWorkerCount)) std::abort();  // never free a live window
        EXPECT_EQ(w.StatusColumn(), std::vector<std::string>{c.verdict}) << c.what;
        EXPECT_EQ(search.Served(), c.pages.size()) << c.what;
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
    {"id": "5550009", "title": "红色茶杯"}
  ]}],
  "faults": [{"path": "/search", "query": "Broken", "status": 500}]
})";
}

}  // namespace
}  // namespace sorvane
