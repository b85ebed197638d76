// SPDX-License-Identifier: GPL-3.0-or-later
// Why an item is missing: a check run over items that the simulated marketplace misses for
// every reason it has, the item's own page telling which.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "check/CheckRun.h"
#include "check/MissDiagnosis.h"
#include "check/RecordingCheckFront.h"
#include "common/CodePageConverter.h"
#include "support/SimFixture.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

struct Row {
    const char* title;  // UTF-8, as the list gave it
    const char* id;
    Verdict verdict;
    const char* reason = "";  // UTF-8, a part of the reason expected
    int rank = 0;
};

// One seller's items as the list gave them, items of other shops, and faults on the item
// host; `extra` adds catalog fields.
std::string Catalog(const std::string& extra) {
    std::string filler;
    // 4,050 results for 深处: the last 50 and the seller's own stand behind page 100.
    for (int i = 1; i <= 4050; ++i)
        filler += (i > 1 ? "," : "") + std::string(R"({"id": ")") +
                  std::to_string(950000000000 + i) + R"(", "title": "深处"})";
    return R"({)" + extra + R"("sellers": [{"name": "店", "password": "pw", "items": [
        {"id": "7770001", "title": "在售 台灯"},
        {"id": "7770002", "title": "屏蔽 台灯", "shielded": true},
        {"id": "7770003", "title": "下架 台灯", "status": "delisted"},
        {"id": "7770004", "title": "删除 台灯", "status": "removed"},
        {"id": "7770005", "title": "旧名 台灯", "new_title": "新名 台灯"},
        {"id": "7770006", "title": "深处", "rank": 1},
        {"id": "7770007", "title": "深处", "rank": 1, "status": "delisted"},
        {"id": "7770008", "title": "坏页 台灯", "shielded": true},
        {"id": "7770009", "title": "验证 台灯", "shielded": true},
        {"id": "7770010", "title": "a&b<c> 台灯", "shielded": true}
      ]}],
      "filler": [)" +
           filler + R"(],
      "faults": [
        {"host": "item.market.test", "path": "/item.htm", "query": "id=7770008", "status": 500},
        {"host": "item.market.test", "path": "/item.htm", "query": "id=7770009", "captcha": true}
      ]})";
}

void CheckTable(const std::string& extra, const std::vector<Row>& rows) {
    test::SimFixture sim(Catalog(extra));
    ASSERT_TRUE(sim.ok());
    sim.sim().UseAsProxy();
    std::vector<ItemRecord> items;
    for (const Row& r : rows)
        items.push_back(
            {Utf8ToGbk(r.title), "http://item.market.test/item.htm?id=" + std::string(r.id), r.id});
    CheckOptions options;
    options.dataDir = sim.dir().path();
    options.evidenceDir = sim.dir().path() + "evidence/";
    options.pause = 0ms;
    options.timeouts.connectMs = 2000;
    options.timeouts.connectRetries = 0;
    auto front = std::make_shared<test::RecordingCheckFront>();
    auto run = CheckRun::Create(items, {}, front, options);
    ASSERT_TRUE(run->Start());
    ASSERT_TRUE(front->WaitForEnd(120s));
    run->WaitUntilEnded();

    const auto records = front->Records();
    ASSERT_EQ(records.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowRecord& r = records.at(static_cast<int>(i));
        const Row& want = rows[i];
        EXPECT_EQ(VerdictKey(r.verdict), VerdictKey(want.verdict)) << want.id;
        EXPECT_EQ(r.rank, want.rank) << want.id;
        if (*want.reason == '\0') {
            EXPECT_EQ(r.reason, "") << want.id;
        } else {
            EXPECT_NE(GbkToUtf8(r.reason).find(want.reason), std::string::npos)
                << want.id << " " << GbkToUtf8(r.reason);
        }
        // Only a miss that the search is blamed for keeps its result page.
        EXPECT_EQ(!r.evidence.empty(), r.verdict == Verdict::Shielded) << want.id;
    }
    // Every miss was looked up on the item host, once; nothing found was.
    std::size_t itemPages = 0;
    for (const auto& request : sim.Log())
        if (request.url.find("item.market.test") != std::string::npos) ++itemPages;
    std::size_t misses = 0;
    for (const Row& r : rows) misses += r.rank == 0 ? 1 : 0;
    EXPECT_EQ(itemPages, misses);
}

TEST(MissDiagnosis, EachMissGetsTheCauseItsItemPageTells) {
    CheckTable(
        {}, {
                {"在售 台灯", "7770001", Verdict::Normal, "", 1},
                {"屏蔽 台灯", "7770002", Verdict::Shielded},
                {"下架 台灯", "7770003", Verdict::Delisted},
                {"删除 台灯", "7770004", Verdict::Removed},  // a 404
                {"旧名 台灯", "7770005", Verdict::TitleChanged},
                {"深处", "7770006", Verdict::BeyondDepth},
                // Behind the cap too, but its page says why the search cannot have it.
                {"深处", "7770007", Verdict::Delisted},
                // A page that cannot be had, or tells nothing: the miss stands, its cause unknown.
                {"坏页 台灯", "7770008", Verdict::Shielded, "HTTP 500"},
                {"验证 台灯", "7770009", Verdict::Shielded, "无法识别"},
                // The page writes the title escaped: still the stored title.
                {"a&b<c> 台灯", "7770010", Verdict::Shielded},
            });
}

TEST(MissDiagnosis, ARemovedItemsPageMayBeAnOrdinaryPageThatSaysSo) {
    CheckTable(R"("removed_page": "200", )", {
                                                 {"删除 台灯", "7770004", Verdict::Removed},
                                                 {"下架 台灯", "7770003", Verdict::Delisted},
                                             });
}

TEST(MissDiagnosis, PagesAreReadForTheirSentencesIdAndTitle) {
    const ItemRecord item{Utf8ToGbk("连衣裙 红"), "", "123456"};
    const struct {
        const char* what;
        std::string page;  // UTF-8
        ItemPageState state;
    } cases[] = {
        {"as stored", "<h1>连衣裙 红</h1><p>宝贝编号：123456</p>", ItemPageState::OnSale},
        {"held in a longer title", "<h1>新款 连衣裙 红 包邮</h1>123456", ItemPageState::OnSale},
        {"another title", "<h1>连衣裙 蓝</h1>123456", ItemPageState::TitleChanged},
        {"the ID only inside a longer number", "<h1>连衣裙 红</h1>91234567",
         ItemPageState::Unknown},
        {"off the shelf", "<h1>连衣裙 红</h1><p>此宝贝已下架</p>123456", ItemPageState::Delisted},
        {"does not exist", "<p>您查看的宝贝不存在</p>", ItemPageState::Removed},
        {"no item at all", "<p>亲，请拖动滑块完成验证</p>", ItemPageState::Unknown},
        {"empty", "", ItemPageState::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MissDiagnosis::Classify(Utf8ToGbk(c.page), item), c.state) << c.what;
}

}  // namespace
}  // namespace sorvane
