// SPDX-License-Identifier: GPL-3.0-or-later
// A check run writing its history: every verdict on file before its front hears of it, the
// run's end with its outcome, and a history that fails told once without stopping the run.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "check/CheckRun.h"
#include "check/RecordingCheckFront.h"
#include "common/CodePageConverter.h"
#include "record/HistoryStore.h"
#include "support/SimFixture.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

// A simulated market with one seller and five items that each end a different way. Two items share
// the title "Twin Vase", so both come back Duplicate. 5550005 is shielded. Any search whose query
// holds "Broken" is answered with status 500, so 5550008 ends Failed. The expected verdicts
// further down list each of these.
const char* kCatalog = R"({
  "sellers": [{"name": "checker", "password": "pw", "items": [
    {"id": "5550001", "title": "Alpha Lamp"},
    {"id": "5550002", "title": "Twin Vase"},
    {"id": "5550003", "title": "Twin Vase"},
    {"id": "5550005", "title": "Hidden Cup", "shielded": true},
    {"id": "5550008", "title": "Broken Search"}
  ]}],
  "faults": [{"path": "/search", "query": "Broken", "status": 500}]
})";

// The same five items as the catalog, in the same order, as input rows for a run; row index 3 is
// the hidden cup, which the second run below checks on its own.
std::vector<ItemRecord> Items() {
    std::vector<ItemRecord> items;
    for (const auto& [id, name] :
         std::vector<std::pair<std::string, std::string>>{{"5550001", "Alpha Lamp"},
                                                          {"5550002", "Twin Vase"},
                                                          {"5550003", "Twin Vase"},
                                                          {"5550005", "Hidden Cup"},
                                                          {"5550008", "Broken Search"}})
        items.push_back(ItemRecord{name, "http://item.market.test/item.htm?id=" + id, id});
    return items;
}

// Looks into the history each time it hears a verdict.
class HistoryCheckingFront : public test::RecordingCheckFront {
public:
    explicit HistoryCheckingFront(std::shared_ptr<HistoryStore> history)
        : m_history(std::move(history)) {}
    // Only rows with a verdict count. The item's newest history entry must already carry this
    // verdict and this checkedAt, so a match shows the store wrote the row before the front was
    // told. The base class is called last so that Records and Messages still fill.
    void RowChecked(const RowRecord& record) override {
        if (record.verdict != Verdict::None) {
            const auto entries = m_history->ItemHistory("checker", record.item.id);
            onFileBefore += !entries.empty() && entries[0].verdict == record.verdict &&
                            entries[0].checkedAt == record.checkedAt;
        }
        RecordingCheckFront::RowChecked(record);
    }
    std::atomic<int> onFileBefore{0};

private:
    std::shared_ptr<HistoryStore> m_history;
};

class HistoryRunTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_sim.ok()); }

    // No pause between rows and no connect retries keep a run short; the history and the account
    // "checker" must match what the tests later ask the store for.
    CheckOptions Options(std::shared_ptr<HistoryStore> history) const {
        CheckOptions o;
        o.dataDir = m_sim.dir().path();
        o.pause = 0ms;
        o.timeouts.connectRetries = 0;
        o.timeouts.receiveIdleMs = 10000;
        o.history = std::move(history);
        o.account = "checker";
        return o;
    }

    // Built from kCatalog for each test, and SetUp fails the test when the simulator is not up.
    // m_profile is the folder the history file is created in.
    test::SimFixture m_sim{kCatalog};
    test::TempDir m_profile;
};

TEST_F(HistoryRunTest, EveryVerdictIsOnFileBeforeTheFrontHearsIt) {
    auto history = std::make_shared<HistoryStore>(m_profile.path());
    ASSERT_TRUE(history->Open()) << history->Error();
    auto front = std::make_shared<HistoryCheckingFront>(history);
    auto run = CheckRun::Create(Items(), {}, front, Options(history));
    ASSERT_TRUE(run->Start());
    run->WaitUntilEnded();

    // All five rows end with a verdict other than None, Failed included, so all five must have
    // been found on file first; an empty message list means the history reported nothing.
    EXPECT_EQ(front->onFileBefore.load(), 5);
    EXPECT_TRUE(front->Messages().empty());
    const auto latest = history->LatestVerdicts("checker");
    EXPECT_EQ(latest, (std::unordered_map<std::string, Verdict>{{"5550001", Verdict::Normal},
                                                                {"5550002", Verdict::Duplicate},
                                                                {"5550003", Verdict::Duplicate},
                                                                {"5550005", Verdict::Shielded},
                                                                {"5550008", Verdict::Failed}}));
    const auto lamp = history->ItemHistory("checker", "5550001");
    ASSERT_EQ(lamp.size(), 1u);
    // The lamp was found on the first result page, at a known place.
    EXPECT_EQ(lamp[0].page, 1);
    EXPECT_GT(lamp[0].position, 0);

    // A second run over some rows only, compared with the first.
    auto again = CheckRun::Create(Items(), {3}, front, Options(history));
    // Only row 3, the hidden cup, is checked this time, which adds one entry to its history.
    ASSERT_TRUE(again->Start());
    again->WaitUntilEnded();
    const auto cup = history->ItemHistory("checker", "5550005");
    ASSERT_EQ(cup.size(), 2u);
    // ItemHistory lists entries newest first, and the later run has the larger id.
    EXPECT_GT(cup[0].runId, cup[1].runId);
    // Leaving the newest run out gives the verdict of the run before it, which is the first run's
    // Shielded.
    EXPECT_EQ(history->LatestVerdicts("checker", cup[0].runId).at("5550005"), Verdict::Shielded);
}

TEST_F(HistoryRunTest, AStoppedRunKeepsItsVerdictsAndItsOutcome) {
    auto history = std::make_shared<HistoryStore>(m_profile.path());
    ASSERT_TRUE(history->Open()) << history->Error();
    auto front = std::make_shared<test::RecordingCheckFront>();
    std::vector<ItemRecord> items;
    // Thirty copies of the lamp row, so that rows are still left when the stop comes.
    for (int i = 0; i < 30; ++i) items.push_back(Items()[0]);
    // Paced, so that the stop comes long before the last row: with verdicts committed in
    // batches an unpaced run of 30 rows can end before the first one is seen.
    CheckOptions options = Options(history);
    options.pause = 50ms;
    auto run = CheckRun::Create(items, {}, front, options);
    ASSERT_TRUE(run->Start());
    // Waits up to 1000 × 5 ms for the first row the front hears, so that Stop lands in the middle
    // of the run.
    for (int i = 0; i < 1000 && front->Records().empty(); ++i) std::this_thread::sleep_for(5ms);
    run->Stop();
    run->WaitUntilEnded();
    int verdicts = 0;
    for (const auto& [row, r] : front->Records()) verdicts += r.verdict != Verdict::None;
    // Each verdict the front heard before the stop is on file: the lamp's history has exactly as
    // many entries as there were verdicts.
    EXPECT_EQ(static_cast<int>(history->ItemHistory("checker", "5550001").size()), verdicts);
    ASSERT_EQ(front->Outcome(), RunOutcome::Stopped);
}

TEST_F(HistoryRunTest, AHistoryThatFailsIsToldOnceAndTheRunGoesOn) {
    // Never opened: every call fails.
    auto history = std::make_shared<HistoryStore>(m_profile.path());
    auto front = std::make_shared<test::RecordingCheckFront>();
    auto run = CheckRun::Create(Items(), {}, front, Options(history));
    ASSERT_TRUE(run->Start());
    run->WaitUntilEnded();
    // Five failing writes still produce only one message.
    ASSERT_EQ(front->Messages().size(), 1u);
    // Messages come in GBK and are converted to UTF-8 before their text is checked.
    const std::string text = GbkToUtf8(front->Messages()[0]);
    EXPECT_EQ(text.rfind("检测历史无法保存（", 0), 0u) << text;
    EXPECT_NE(text.find("本次检测结果不会记入历史"), std::string::npos) << text;
    // The failing history costs no row: all five rows are checked and the run ends Finished.
    EXPECT_EQ(front->Records().size(), 5u);
    EXPECT_EQ(front->Outcome(), RunOutcome::Finished);
}

}  // namespace
}  // namespace sorvane
