// SPDX-License-Identifier: GPL-3.0-or-later
// A check run's first search, for a text that no title holds: a site whose search no longer
// answers as its file says ends the run before any verdict.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "check/CheckRun.h"
#include "check/RecordingCheckFront.h"
#include "check/SiteProbe.h"
#include "common/ActiveSite.h"
#include "common/CodePageConverter.h"
#include "common/SiteFileReader.h"
#include "support/MarketSimProcess.h"
#include "support/SimFixture.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using test::RecordingCheckFront;

const char* const kCatalog = R"({"sellers": [{"name": "shop01", "password": "pw", "items": [
    {"id": "7710001", "title": "Alpha Lamp"}, {"id": "7710002", "title": "Beta Vase"}]}]})";

std::vector<ItemRecord> Items() {
    return {{"Alpha Lamp", "http://item.market.test/item.htm?id=7710001", "7710001"},
            {"Beta Vase", "http://item.market.test/item.htm?id=7710002", "7710002"}};
}

struct Ended {
    std::shared_ptr<RecordingCheckFront> front = std::make_shared<RecordingCheckFront>();
    bool siteChanged = false;
};

Ended RunToEnd(const test::TempDir& dir) {
    Ended ended;
    CheckOptions options;
    options.dataDir = dir.path();
    options.pause = 0ms;
    options.timeouts.connectRetries = 0;
    auto run = CheckRun::Create(Items(), {}, ended.front, options);
    EXPECT_TRUE(run->Start());
    run->WaitUntilEnded();
    ended.siteChanged = run->SiteChanged();
    return ended;
}

TEST(SiteGateTest, AChangedNoResultsSentenceEndsTheRunWithoutAVerdict) {
    test::TempDir dir;
    const std::string site = dir.path() + "site.json";
    ASSERT_TRUE(test::WriteFile(site, R"({"texts": {"no_results": "抱歉，没有找到相关商品"}})"));
    test::SimFixture sim(kCatalog, {"--site", site});
    ASSERT_TRUE(sim.ok());

    // The product still holds the old sentence (its built-in value).
    const Ended ended = RunToEnd(dir);
    EXPECT_TRUE(ended.siteChanged);
    EXPECT_TRUE(ended.front->Records().empty());
    EXPECT_TRUE(ended.front->Begun().empty());
    EXPECT_EQ(ended.front->Outcome(), RunOutcome::Failed);
    ASSERT_EQ(ended.front->Messages().size(), 1u);
    const std::string message = GbkToUtf8(ended.front->Messages()[0]);
    EXPECT_NE(message.find("网站的页面可能已经改变"), std::string::npos) << message;
    EXPECT_NE(message.find("内置的默认值"), std::string::npos) << message;
    EXPECT_NE(message.find("sorvane-check --site-test"), std::string::npos) << message;
    // One search, for the text that no title holds; no item was searched for.
    ASSERT_EQ(sim.Log().size(), 1u);
    EXPECT_NE(sim.Log()[0].url.find(SiteProbe::kText), std::string::npos);

    // With the file that says so, the same site is checked as usual.
    Site read;
    SiteFileError error;
    ASSERT_TRUE(SiteFileReader::Read(site, read, error)) << error.Text();
    ActiveSite::Scope scope(read);
    const Ended again = RunToEnd(dir);
    EXPECT_FALSE(again.siteChanged);
    EXPECT_EQ(again.front->VerdictOf(0), Verdict::Normal);
    EXPECT_EQ(again.front->VerdictOf(1), Verdict::Normal);
    EXPECT_EQ(again.front->Outcome(), RunOutcome::Finished);
}

// Past the first search, a search page of no known shape fails its row only; the run goes
// on, and at its end says that the site's pages may have changed.
TEST(SiteGateTest, ASearchPageOfNoKnownShapeFailsItsRowAndIsToldAtTheEnd) {
    test::TempDir dir;
    test::SimFixture sim(std::string(kCatalog).insert(
        1, R"("faults": [{"host": "s.market.test", "path": "/search", "query": "Beta",
                          "body": "<html><p>为您找到 0 件商品</p></html>"}],)"));
    ASSERT_TRUE(sim.ok());
    const Ended ended = RunToEnd(dir);
    EXPECT_TRUE(ended.siteChanged);
    EXPECT_EQ(ended.front->VerdictOf(0), Verdict::Normal);
    EXPECT_EQ(ended.front->VerdictOf(1), Verdict::Failed);
    EXPECT_EQ(ended.front->Outcome(), RunOutcome::Finished);
    ASSERT_EQ(ended.front->Messages().size(), 1u);
    EXPECT_NE(GbkToUtf8(ended.front->Messages()[0]).find("网站的页面可能已经改变"),
              std::string::npos);
}

// A verification page is the site refusing, not a change of its pages: said so, no verdict.
TEST(SiteGateTest, AVerificationAtTheFirstSearchIsARefusal) {
    test::TempDir dir;
    test::SimFixture sim(std::string(kCatalog).insert(
        1, R"("faults": [{"host": "s.market.test", "path": "/search", "captcha": true}],)"));
    ASSERT_TRUE(sim.ok());
    const Ended ended = RunToEnd(dir);
    EXPECT_FALSE(ended.siteChanged);
    EXPECT_TRUE(ended.front->Records().empty());
    EXPECT_EQ(ended.front->Outcome(), RunOutcome::Failed);
    ASSERT_EQ(ended.front->Messages().size(), 1u);
    EXPECT_EQ(GbkToUtf8(ended.front->Messages()[0]).find("网站的页面可能已经改变"),
              std::string::npos);
    EXPECT_EQ(sim.Log().size(), 1u);
}

}  // namespace
}  // namespace sorvane
