// SPDX-License-Identifier: GPL-3.0-or-later
// Ranks over runs: each found item's place among all results, how it moved since the
// newest earlier run that found it, and when a fall is a demotion.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "check/CheckRun.h"
#include "check/CheckTexts.h"
#include "check/LastResults.h"
#include "check/RankTrend.h"
#include "check/RecordingCheckFront.h"
#include "common/CodePageConverter.h"
#include "common/Settings.h"
#include "record/HistoryStore.h"
#include "support/SimFixture.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

TEST(RankTrend, AFallIsADemotionFromTheThresholdOnOrOffTheFirstPage) {
    const struct {
        int previous, now, threshold;
        bool demoted;
    } cases[] = {
        {5, 24, 20, false},                        // 19 places, still on page 1
        {5, 25, 20, true},                         // 20 places
        {30, 45, 20, true},                        // 15 places, but off the first page
        {41, 60, 20, false},                       // 19 places on page 2
        {41, 61, 20, true},  {60, 41, 20, false},  // a rise
        {1, 1, 20, false},   {5, 8, 3, true},      // a threshold of the seller's own
        {0, 50, 20, false},                        // nothing to compare with
        {5, 0, 20, false},                         // not found now: a miss, not a demotion
    };
    for (const auto& c : cases)
        EXPECT_EQ(RankTrend::IsDemotion(c.previous, c.now, c.threshold), c.demoted)
            << c.previous << " -> " << c.now << " at " << c.threshold;
}

TEST(RankTrend, TheMoveAsTheListShowsIt) {
    const struct {
        int rank, previous;
        const char* text;
    } cases[] = {{3, 6, "↑3"}, {46, 11, "↓35"}, {7, 7, "持平"},
                 {5, 0, "新"}, {0, 9, ""},      {0, 0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(GbkToUtf8(TextRankChange(c.rank, c.previous)), c.text)
            << c.rank << "/" << c.previous;
}

// The seller's five items and other shops' items sharing their titles; `stage` moves them.
std::string Catalog(int stage) {
    std::string filler;
    const auto add = [&filler](int n, const char* title, long long first) {
        for (int i = 0; i < n; ++i)
            filler += (filler.empty() ? "" : ",") + std::string(R"({"id": ")") +
                      std::to_string(first + i) + R"(", "title": ")" + title + R"("})";
    };
    add(45, "甲款 别家", 990000001000);
    add(10, "乙款 别家", 990000002000);
    add(10, "丙款 别家", 990000003000);
    add(2, "戊款 别家", 990000004000);
    // Rank -1 puts an item before every other shop's, 1 after them.
    const auto item = [](const char* id, const char* title, int rank, bool shielded = false) {
        return std::string(R"({"id": ")") + id + R"(", "title": ")" + title + R"(", "rank": )" +
               std::to_string(rank) + (shielded ? R"(, "shielded": true})" : "}");
    };
    const std::string items = item("8880001", "甲款", stage == 1 ? -1 : 1) + "," +
                              item("8880002", "乙款", stage == 1 ? -1 : 1) + "," +
                              item("8880003", "丙款", stage == 1 ? 1 : -1) + "," +
                              item("8880004", "丁款", 0, stage == 1) + "," +
                              item("8880005", "戊款", stage == 3 ? 1 : -1, stage == 2);
    return R"({"sellers": [{"name": "店", "password": "pw", "items": [)" + items +
           R"(]}], "filler": [)" + filler + "]}";
}

// The shop above on its own simulator, with a history of its own.
class RankRuns {
public:
    RankRuns() : m_sim(Catalog(1)), m_history(std::make_shared<HistoryStore>(m_sim.dir().path())) {}
    bool Ready() { return m_sim.ok() && m_history->Open(); }
    HistoryStore& History() { return *m_history; }

    // One check run over `items`; its verdicts by row.
    std::map<int, RowRecord> Check(const std::vector<ItemRecord>& items, int threshold = 0) {
        CheckOptions options;
        options.dataDir = m_sim.dir().path();
        options.pause = 0ms;
        options.history = m_history;
        options.account = Utf8ToGbk("店");
        options.demotionThreshold = threshold;
        auto front = std::make_shared<test::RecordingCheckFront>();
        auto run = CheckRun::Create(items, {}, front, options);
        EXPECT_TRUE(run->Start());
        run->WaitUntilEnded();
        return front->Records();
    }
    // The simulator reloads a catalog renamed over its own before its next answer.
    void MoveTo(int stage) {
        const std::string path = m_sim.dir().path() + "catalog.json";
        ASSERT_TRUE(test::WriteFile(path + ".new", Catalog(stage)));
        ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    }

private:
    test::SimFixture m_sim;
    std::shared_ptr<HistoryStore> m_history;
};

ItemRecord Item(const char* id, const char* title) {
    return {Utf8ToGbk(title), std::string("http://item.market.test/item.htm?id=") + id, id};
}

TEST(RankTrend, RanksAndTheirChangeOverRunsWithTheCatalogMovingItems) {
    RankRuns runs;
    ASSERT_TRUE(runs.Ready());
    const std::vector<ItemRecord> items = {Item("8880001", "甲款"), Item("8880002", "乙款"),
                                           Item("8880003", "丙款"), Item("8880004", "丁款"),
                                           Item("8880005", "戊款")};
    const auto check = [&] { return runs.Check(items); };
    const auto move = [&](int stage) { runs.MoveTo(stage); };
    struct Want {
        Verdict verdict;
        int rank, searchedPages, previousRank;
        bool demoted;
    };
    const auto expect = [](const std::map<int, RowRecord>& records, const std::vector<Want>& want,
                           int run) {
        ASSERT_EQ(records.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            const RowRecord& r = records.at(static_cast<int>(i));
            const Want& w = want[i];
            const std::string where = "run " + std::to_string(run) + " item " + r.item.id;
            EXPECT_EQ(VerdictKey(r.verdict), VerdictKey(w.verdict)) << where;
            EXPECT_EQ(r.rank, w.rank) << where;
            EXPECT_EQ(r.searchedPages, w.searchedPages) << where;
            EXPECT_EQ(r.previousRank, w.previousRank) << where;
            EXPECT_EQ(r.demoted, w.demoted) << where;
        }
    };

    expect(check(),
           {{Verdict::Normal, 1, 1, 0, false},
            {Verdict::Normal, 1, 1, 0, false},
            {Verdict::Normal, 11, 1, 0, false},
            {Verdict::Shielded, 0, 1, 0, false},
            {Verdict::Normal, 1, 1, 0, false}},
           1);
    move(2);
    expect(check(),
           {{Verdict::Normal, 46, 2, 1, true},   // 45 places down, onto page 2
            {Verdict::Normal, 11, 1, 1, false},  // 10 down, still on page 1
            {Verdict::Normal, 1, 1, 11, false},  // 10 up
            {Verdict::Normal, 1, 1, 0, false},   // found for the first time: new
            {Verdict::Shielded, 0, 1, 0, false}},
           2);
    // What a window opening now shows: the same, read back from the history.
    const auto last = LastResults::Load(runs.History(), Utf8ToGbk("店"), 20);
    ASSERT_EQ(last.size(), 5u);
    const LastResult& fell = last.at("8880001");
    EXPECT_EQ(fell.record.verdict, Verdict::Normal);
    EXPECT_EQ(fell.record.item.name, Utf8ToGbk("甲款"));
    EXPECT_EQ(fell.record.rank, 46);
    EXPECT_EQ(fell.record.page, 2);
    EXPECT_EQ(fell.record.previousRank, 1);
    EXPECT_TRUE(fell.record.demoted);
    EXPECT_EQ(fell.before, Verdict::Normal);
    EXPECT_EQ(last.at("8880004").record.previousRank, 0);  // new
    EXPECT_EQ(last.at("8880004").before, Verdict::Shielded);
    EXPECT_EQ(last.at("8880005").record.verdict, Verdict::Shielded);
    EXPECT_FALSE(last.at("8880005").record.demoted);
    // Off the first page, whatever the threshold.
    EXPECT_TRUE(
        LastResults::Load(runs.History(), Utf8ToGbk("店"), 50).at("8880001").record.demoted);
    move(3);
    // The miss in between is skipped: the rank compared is the newest one recorded.
    expect(check(),
           {{Verdict::Normal, 46, 2, 46, false},
            {Verdict::Normal, 11, 1, 11, false},
            {Verdict::Normal, 1, 1, 1, false},
            {Verdict::Normal, 1, 1, 1, false},
            {Verdict::Normal, 3, 1, 1, false}},
           3);

    // The history keeps rank and pages searched with each verdict, newest first.
    const auto entries = runs.History().ItemHistory(Utf8ToGbk("店"), "8880001");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].rank, 46);
    EXPECT_EQ(entries[0].searchedPages, 2);
    EXPECT_EQ(entries[2].rank, 1);
    const auto ranks = runs.History().Ranks(Utf8ToGbk("店"));
    EXPECT_EQ(ranks.at("8880005").latest, 3);
    EXPECT_EQ(ranks.at("8880005").earlier, 1);  // over the miss
    EXPECT_EQ(ranks.at("8880004").earlier, 1);
}

TEST(RankTrend, TheSellersThresholdDecides) {
    RankRuns runs;
    ASSERT_TRUE(runs.Ready());
    const std::vector<ItemRecord> items = {Item("8880002", "乙款")};
    EXPECT_EQ(runs.Check(items, 20).at(0).rank, 1);
    runs.MoveTo(2);
    // 10 places down: a demotion by the settings' threshold unless the run says otherwise.
    Settings settings;
    ASSERT_TRUE(settings.Parse(R"({"demotion_threshold": 10})", "settings.json"));
    UseSettings(settings);
    const RowRecord fell = runs.Check(items).at(0);
    EXPECT_EQ(fell.rank, 11);
    EXPECT_EQ(fell.previousRank, 1);
    EXPECT_TRUE(fell.demoted);
    UseSettings(Settings());
}

}  // namespace
}  // namespace sorvane
