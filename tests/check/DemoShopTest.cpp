// SPDX-License-Identifier: GPL-3.0-or-later
// The demo shop from download to verdicts, with its list page written the way real sites
// write it: every item under its own title, and the verdicts the search supports.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>

#include "check/CheckRun.h"
#include "check/RecordingCheckFront.h"
#include "common/CodePageConverter.h"
#include "download/DownloadWorker.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

// Gathers the items a download reads.
class ItemsFront : public DownloadFront {
public:
    void Status(const std::string&) override {}
    void PageBegun(int, int) override {}
    // Items are kept in the order the download reads them; the test later looks them up by ID.
    void ItemRead(const ItemRecord& item) override { items.push_back(item); }
    void Message(const std::string& text) override { messages.push_back(text); }
    void DownloadEnded(const DownloadSummary&) override {}
    std::vector<ItemRecord> items;
    std::vector<std::string> messages;
};

TEST(DemoShop, EveryItemUnderItsOwnTitleGetsTheVerdictTheSearchSupports) {
    const std::string shop = Utf8ToGbk("小雨服饰");
    // The same scenario runs twice, once with the simulator escaping link text and once without,
    // and both runs must give the same titles and verdicts.
    for (const char* escape : {"false", "true"}) {
        SCOPED_TRACE(std::string("escape_link_text ") + escape);
        test::TempDir dir;
        test::MarketSimProcess sim(test::CatalogArgs(
            dir, std::string(R"({"extends": "demo", "escape_link_text": )") + escape + "}"));
        ASSERT_TRUE(sim.ok());
        sim.UseAsProxy();
        std::filesystem::create_directories(dir.path() + "profile");
        ASSERT_TRUE(
            test::WriteFile(dir.path() + "profile/baobei.data",
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n</data>\n"));
        ASSERT_TRUE(ProfileStore(dir.path()).AddShopkeeper(shop, "xiaoyu123"));

        DownloadOptions download;
        download.dataDir = dir.path();
        ItemsFront items;
        // The flag is passed by reference to RunDownload, and nothing here ever clears it.
        std::atomic<bool> downloading{true};
        const DownloadSummary summary =
            RunDownload(shop, "xiaoyu123", items, downloading, download);
        // This is an assertion, so the lookups by ID below never run on a short list.
        ASSERT_EQ(items.items.size(), 52u);
        EXPECT_EQ(summary.outcome, DownloadOutcome::Completed);
        EXPECT_TRUE(items.messages.empty());
        std::map<std::string, std::string> titles;
        // Names come back in GBK and are converted to UTF-8 for comparison with the literals; the
        // &, > and < titles must arrive as plain characters.
        for (const ItemRecord& item : items.items) titles[item.id] = GbkToUtf8(item.name);
        EXPECT_EQ(titles["520184730049"], "黑白&灰三色可选休闲运动卫衣套装女");
        EXPECT_EQ(titles["520184730050"], "显瘦>显高 高腰阔腿牛仔裤女夏季薄款");
        EXPECT_EQ(titles["520184730051"], "价格<百元 复古碎花雪纺连衣裙女中长款");
        // This title is checked only for its length in GBK bytes.
        EXPECT_EQ(Utf8ToGbk(titles["520184730052"]).size(), 112u);

        CheckOptions check;
        check.dataDir = dir.path();
        // A zero pause keeps the check run fast.
        check.pause = std::chrono::milliseconds(0);
        auto front = std::make_shared<test::RecordingCheckFront>();
        auto run = CheckRun::Create(items.items, {}, front, check);
        ASSERT_TRUE(run->Start());
        run->WaitUntilEnded();
        std::map<std::string, int> counts;
        // Records holds the latest record for each row; the verdict keys are counted as they go.
        for (const auto& [row, record] : front->Records()) {
            const std::string& id = record.item.id;
            ++counts[std::string(VerdictKey(record.verdict))];
            if (id == "520184730008" || id == "520184730032") {
                EXPECT_EQ(record.verdict, Verdict::Shielded) << id;
            } else if (id == "520184730047" || id == "520184730048") {
                EXPECT_EQ(record.verdict, Verdict::Duplicate) << id;
                EXPECT_EQ(record.page, 2) << id;
            } else {
                EXPECT_EQ(record.verdict, Verdict::Normal) << id << " " << titles[id];
            }
        }
        // The counts add up to 52, the number of items downloaded, so no row is missing and no row
        // has another verdict.
        EXPECT_EQ(counts["shielded"], 2);
        EXPECT_EQ(counts["duplicate"], 2);
        EXPECT_EQ(counts["normal"], 48);
    }
}

}  // namespace
}  // namespace sorvane
