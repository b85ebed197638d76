// SPDX-License-Identifier: GPL-3.0-or-later
// The message a run makes: when there is one, its subject, and a line per item that dropped
// out with what the seller needs to act on it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/CodePageConverter.h"
#include "notify/AlertMessage.h"
#include "notify/RunReport.h"
#include "record/HistoryStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

// Converts UTF-8 literals to GBK, the encoding the records hold.
std::string G(const char* utf8) { return Utf8ToGbk(utf8); }

// The page is derived from the rank at 40 results per page. Rank 46 gives (46 - 1) / 40 + 1 = 2,
// rank 3 gives 1, and rank 0 (not found) gives page 0.
RowRecord Row(const std::string& id, const char* title, Verdict verdict, int rank = 0) {
    RowRecord r;
    r.item = ItemRecord{G(title), "http://item.market.test/item.htm?id=" + id, id};
    r.verdict = verdict;
    r.rank = rank;
    r.page = rank > 0 ? (rank - 1) / 40 + 1 : 0;
    r.checkedAt = "2026-12-13T07:00:00Z";
    return r;
}

// One of each: shielded with its evidence, demoted, off the shelf, deleted, normal.
std::vector<RowRecord> MixedRun() {
    // The title holds "<", "&" and spaces, and the expected text shows them unescaped.
    RowRecord shielded = Row("1001", "春装 连衣裙 <限量> & 包邮", Verdict::Shielded);
    shielded.evidence = "/data/profile/evidence/1001-20261213T070000Z.html";
    // This item was found, so its verdict is Normal. The drop from rank 1 to 46 is carried by the
    // demoted flag and previousRank.
    RowRecord demoted = Row("1002", "乙款", Verdict::Normal, 46);
    demoted.previousRank = 1;
    demoted.demoted = true;
    return {shielded, demoted, Row("1003", "丙款", Verdict::Delisted),
            Row("1004", "丁款", Verdict::Removed), Row("1005", "甲款", Verdict::Normal, 3)};
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The previous verdicts mark items 1001–1003 as Normal. With default rules the subject counts two
// items, the shielded one and the demoted one. The delisted and removed items appear only in the
// counts line and in the closing count of two others.
TEST(AlertMessageTest, DroppedItemsAreNamedWithLinkRanksAndEvidence) {
    const std::unordered_map<std::string, Verdict> previous = {
        {"1001", Verdict::Normal}, {"1002", Verdict::Normal}, {"1003", Verdict::Normal}};
    const RunReport report = MakeRunReport(G("小雨服饰"), MixedRun(), previous, nullptr);
    AlertMessage m;
    ASSERT_TRUE(ComposeAlert(report, AlertRules{}, m));
    // The account is given in GBK but read back in UTF-8, and the subject and text are UTF-8 as
    // well.
    EXPECT_EQ(m.account, "小雨服饰");
    EXPECT_EQ(m.subject, "小雨服饰：2个宝贝掉出搜索");
    EXPECT_TRUE(Has(m.text,
                    "1. 春装 连衣裙 <限量> & 包邮：该宝贝可能被屏蔽！ "
                    "链接 http://item.market.test/item.htm?id=1001 "
                    "搜索结果页 /data/profile/evidence/1001-20261213T070000Z.html\n"))
        << m.text;
    EXPECT_TRUE(Has(m.text,
                    "2. 乙款：排名下降 排名 第1名 → 第46名 "
                    "链接 http://item.market.test/item.htm?id=1002\n"))
        << m.text;
    // Off the shelf and deleted: counted, not listed.
    EXPECT_FALSE(Has(m.text, "丙款")) << m.text;
    EXPECT_TRUE(Has(m.text,
                    "检测了 5 个宝贝：状态正常 2，宝贝名称重复 0，可能被屏蔽 1，检测失败 0，"
                    "已下架 1，已删除 1，排名下降 1。\n"))
        << m.text;
    EXPECT_TRUE(Has(m.text, "另有 2 个宝贝不在搜索结果中")) << m.text;

    // Asked for every cause, the seller reads those too.
    ASSERT_TRUE(ComposeAlert(report, AlertRules{true, false}, m));
    EXPECT_TRUE(Has(m.text, "3. 丙款：宝贝已下架 链接 http://item.market.test/item.htm?id=1003\n"))
        << m.text;
    EXPECT_TRUE(Has(m.text, "4. 丁款：宝贝已删除")) << m.text;
    EXPECT_FALSE(Has(m.text, "另有")) << m.text;

    // The generic web hook's JSON carries the same.
    const auto json = nlohmann::json::parse(AlertRunJson(report, m));
    EXPECT_EQ(json.at("subject"), m.subject);
    EXPECT_EQ(json.at("items").size(), 4u);
    EXPECT_EQ(json.at("items")[1].at("previous_rank"), 1);
    EXPECT_EQ(json.at("items")[1].at("rank"), 46);
    EXPECT_EQ(json.at("counts").at("delisted"), 1);
    EXPECT_EQ(json.at("failure"), nullptr);
}

// A message is made only when something is new against the previous verdicts, when the summary
// flag is set, or when the run failed. An item that was already shielded last run still makes one
// under the default rules.
TEST(AlertMessageTest, WhatMakesAMessageAndWhatItIsCalled) {
    const std::vector<RowRecord> quiet = {Row("1", "甲", Verdict::Normal, 1),
                                          Row("2", "乙", Verdict::Delisted)};
    struct Case {
        const char* name;
        std::vector<RowRecord> rows;
        std::unordered_map<std::string, Verdict> previous;
        RunFailure failure;
        AlertRules rules;
        const char* subject;  // nullptr: no message
    } cases[] = {
        {"all found, a known miss",
         quiet,
         {{"2", Verdict::Delisted}},
         RunFailure::None,
         {},
         nullptr},
        {"a daily summary",
         quiet,
         {},
         RunFailure::None,
         {false, true},
         "店：检测完毕，没有宝贝掉出搜索"},
        {"all causes, nothing new",
         quiet,
         {{"2", Verdict::Delisted}},
         RunFailure::None,
         {true, false},
         nullptr},
        {"all causes, newly delisted",
         quiet,
         {{"2", Verdict::Normal}},
         RunFailure::None,
         {true, false},
         "店：1个宝贝已下架、删除或改了标题"},
        {"login refused", {}, {}, RunFailure::Login, {}, "店：登录失败，本次未检测"},
        {"download failed", {}, {}, RunFailure::Download, {}, "店：下载宝贝失败，本次未检测"},
        {"searches refused",
         quiet,
         {},
         RunFailure::Search,
         {},
         "店：搜索网站没有正常回应，检测未完成"},
        {"still shielded",
         {Row("3", "丙", Verdict::Shielded)},
         {{"3", Verdict::Shielded}},
         RunFailure::None,
         {},
         "店：1个宝贝掉出搜索"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunReport report = MakeRunReport(G("店"), c.rows, c.previous, nullptr);
        // failure and failureText are set after MakeRunReport, so every case shares the same text.
        // The body shows it only when failure is not None.
        report.failure = c.failure;
        report.failureText = G("登陆用户店失败，请检查帐户信息！");
        AlertMessage m;
        const bool made = ComposeAlert(report, c.rules, m);
        EXPECT_EQ(made, c.subject != nullptr);
        if (!made || c.subject == nullptr) continue;
        EXPECT_EQ(m.subject, c.subject);
        EXPECT_EQ(Has(m.text, "失败：登陆用户店失败"), c.failure != RunFailure::None) << m.text;
    }
}

// A shielded item's earlier rank comes from the history store, not from the previous-verdict map.
// The first run recorded rank 12 and the second found the item missing, so the line reads from
// 12th place to not found.
TEST(AlertMessageTest, AShieldedItemsRankBeforeComesFromTheHistory) {
    test::TempDir dir;
    HistoryStore history(dir.path());
    ASSERT_TRUE(history.Open()) << history.Error();
    const std::string account = G("小雨服饰");
    const auto first = history.BeginRun(account);
    ASSERT_TRUE(history.RecordVerdict(first, Row("1001", "甲", Verdict::Normal, 12)));
    ASSERT_TRUE(history.EndRun(first, RunOutcome::Finished));
    // Both runs must end as Finished. The report describes the second run, and its rank before is
    // looked up from the first.
    const auto second = history.BeginRun(account);
    const RowRecord missing = Row("1001", "甲", Verdict::Shielded);
    ASSERT_TRUE(history.RecordVerdict(second, missing));
    ASSERT_TRUE(history.EndRun(second, RunOutcome::Finished));

    const RunReport report =
        MakeRunReport(account, {missing}, {{"1001", Verdict::Normal}}, &history);
    AlertMessage m;
    ASSERT_TRUE(ComposeAlert(report, AlertRules{}, m));
    EXPECT_TRUE(Has(m.text, "1. 甲：该宝贝可能被屏蔽！ 排名 第12名 → 未找到 链接 ")) << m.text;
}

}  // namespace
}  // namespace sorvane
