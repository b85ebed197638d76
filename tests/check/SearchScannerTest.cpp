// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "check/SearchScanner.h"
#include "common/CodePageConverter.h"
#include "net/PageFetcher.h"
#include "support/SimFixture.h"

using namespace sorvane;
using sorvane::test::ReadFile;
using sorvane::test::SimFixture;

namespace {

// 85 results for 连衣裙 (three pages of 40), 45 for 坏款 whose second page fails, a search
// for 无尽 that never ends, 4,050 for 深处, a shielded item, and names that a raw query would
// garble.
std::string Catalog() {
    // Entries are joined with ",\n", so the raw string at the return can add its own leading comma
    // and the two shielded entries after the last filler entry.
    std::string filler;
    auto add = [&filler](const std::string& id, const std::string& title) {
        if (!filler.empty()) filler += ",\n";
        // Titles go into the JSON unescaped, so no title here may hold a quote or a backslash.
        filler += R"({"id": ")" + id + R"(", "title": ")" + title + R"("})";
    };
    // At 40 results a page, ID 900000000083 is the 3rd entry of page 3 (offset 80), which is what
    // the Listed case for it expects.
    for (int i = 1; i <= 85; ++i)
        add(std::to_string(900000000000 + i), "连衣裙 款式" + std::to_string(i));
    // 45 results make a second page at s=40, and the fault list answers that page with status 500.
    for (int i = 1; i <= 45; ++i)
        add(std::to_string(940000000000 + i), "坏款 " + std::to_string(i));
    // A single result, yet the fault on query 无尽 keeps offering a next page, so only the page cap
    // ends its scan.
    add("930000000001", "无尽宝贝");
    // More results than the site shows: the last 50 stand behind its 100th page.
    for (int i = 1; i <= 4050; ++i) add(std::to_string(950000000000 + i), "深处");
    // Names carrying space, &, #, +, = and % exist for NamesReachTheSearchWhole, which checks how
    // each is encoded in the query.
    add("910000000001", "a b 裙");
    add("910000000002", "x&y 裙");
    add("910000000003", "c#d 裙");
    add("910000000004", "p+q=r 裙");
    add("910000000005", "50% 折扣");
    add("910000000006", "女装 新款");
    // One ID inside another on the same result page: only the longer one is listed.
    add("541234567890", "子串 甲");
    // Each of the five fault queries gets its own ID, 960000000001 to 960000000005 in the order
    // listed, matching the NotAnswer cases.
    int wall = 0;
    for (const char* query : {"验证", "繁忙", "空白", "登录墙", "外站"})
        add(std::to_string(960000000001 + wall++), query);
    // 41234567890 is shielded, so its digits reach a result page only inside 541234567890.
    return R"({"filler": [)" + filler + R"(,
      {"id": "920000000001", "title": "独一无二", "shielded": true},
      {"id": "41234567890", "title": "子串 乙", "shielded": true}],
      "faults": [
        {"host": "s.market.test", "path": "/search", "query": "坏款&s=40", "status": 500},
        {"host": "s.market.test", "path": "/search", "query": "无尽", "endless_next_page": true},
        {"host": "s.market.test", "path": "/search", "query": "验证",
         "body": "<html><title>安全验证</title><p>亲，请拖动滑块完成验证</p></html>"},
        {"host": "s.market.test", "path": "/search", "query": "繁忙",
         "body": "<html><p>系统繁忙，请稍后再试</p></html>"},
        {"host": "s.market.test", "path": "/search", "query": "空白", "status": 204},
        {"host": "s.market.test", "path": "/search", "query": "登录墙", "status": 302,
         "location": "http://login.market.test/member/login.jhtml"},
        {"host": "s.market.test", "path": "/search", "query": "外站", "status": 302,
         "location": "http://login.market.test/nowhere.htm"}
      ]})";
}

// Connect and receive-idle limits of 2 s and a 100 ms retry backoff; every other FetchTimeouts
// field keeps its default.
FetchTimeouts Short() {
    FetchTimeouts t;
    t.connectMs = 2000;
    t.retryBackoffMs = 100;
    t.receiveIdleMs = 2000;
    return t;
}

// Outcomes are compared as names so that a failed EXPECT_STREQ prints a readable value; "?" stands
// for any value outside the listed enumerators.
const char* Name(SearchOutcome outcome) {
    switch (outcome) {
        case SearchOutcome::Listed:
            return "Listed";
        case SearchOutcome::NotListed:
            return "NotListed";
        case SearchOutcome::BeyondDepth:
            return "BeyondDepth";
        case SearchOutcome::Failed:
            return "Failed";
        case SearchOutcome::NotAnswer:
            return "NotAnswer";
        case SearchOutcome::Stopped:
            return "Stopped";
    }
    return "?";
}

}  // namespace

TEST(SearchScanner, OutcomesAndRequestCounts) {
    SimFixture sim(Catalog());
    ASSERT_TRUE(sim.ok());
    struct Case {
        const char* name;  // UTF-8
        const char* id;
        SearchOutcome outcome;
        std::size_t requests;
        bool missRecord;
        // NotAnswer cases leave searched, page and position at 0, since no fetched page was read
        // as an answer.
        int searched = 0;  // pages read as answers
        int page = 0;
        int position = 0;
    };
    // With 40 results a page, the cap reaches 100 × 40 = 4,000 results: 950000004000 is position
    // 40 on page 100, and 950000004001 lies beyond it.
    const auto cap = static_cast<std::size_t>(SearchScanner::kMaxPages);
    const Case cases[] = {
        // Page 1 holds both the ID and the next-page link: no further request.
        {"连衣裙", "900000000001", SearchOutcome::Listed, 1, false, 1, 1, 1},
        {"连衣裙", "900000000083", SearchOutcome::Listed, 3, false, 3, 3, 3},
        {"连衣裙", "900000000999", SearchOutcome::NotListed, 3, true, 3},
        {"独一无二", "920000000001", SearchOutcome::NotListed, 1, true, 1},
        // Its ID stands on the page only inside 541234567890.
        {"子串", "41234567890", SearchOutcome::NotListed, 1, true, 1},
        {"子串", "541234567890", SearchOutcome::Listed, 1, false, 1, 1, 1},
        // The second page fails: no evidence, whatever page 1 said.
        {"坏款", "940000000099", SearchOutcome::Failed, 2, false, 1},
        // The scan stops at the page cap, whether the site still offers a next page or not.
        {"无尽宝贝", "939999999999", SearchOutcome::BeyondDepth, cap, false, 100},
        {"深处", "950000004000", SearchOutcome::Listed, cap, false, 100, 100, 40},
        {"深处", "950000004001", SearchOutcome::BeyondDepth, cap, false, 100},
        // Pages that are no search answer prove nothing, even without the ID on them.
        {"验证", "960000000001", SearchOutcome::NotAnswer, 1, false},
        {"繁忙", "960000000002", SearchOutcome::NotAnswer, 1, false},
        {"空白", "960000000003", SearchOutcome::NotAnswer, 1, false},
        {"登录墙", "960000000004", SearchOutcome::NotAnswer, 2, false},
        {"外站", "960000000005", SearchOutcome::NotAnswer, 2, false},
    };
    // The record is removed before each case, so its presence afterwards shows what that case
    // alone wrote.
    const std::string record = sim.dir().path() + "noresult.txt";
    std::size_t logged = 0;
    for (const Case& c : cases) {
        std::filesystem::remove(record);
        SearchScanner scanner(sim.dir().path(), Short());
        const SearchResult result = scanner.Scan(Utf8ToGbk(c.name), c.id);
        EXPECT_STREQ(Name(result.outcome), Name(c.outcome)) << c.name << " " << c.id;
        EXPECT_EQ(result.page, c.page) << c.name << " " << c.id;
        EXPECT_EQ(result.position, c.position) << c.name << " " << c.id;
        EXPECT_EQ(result.searchedPages, c.searched) << c.name << " " << c.id;
        // IsItemMissing makes the same requests a second time, which is why the log grows by twice
        // c.requests below.
        EXPECT_EQ(scanner.IsItemMissing(Utf8ToGbk(c.name), c.id),
                  c.outcome == SearchOutcome::NotListed);
        const auto log = sim.Log();
        // The 302 cases count two requests each: the redirect and the page its location names.
        EXPECT_EQ(log.size() - logged, 2 * c.requests) << c.name << " " << c.id;
        logged = log.size();
        EXPECT_EQ(std::filesystem::exists(record), c.missRecord) << c.name << " " << c.id;
    }
}

TEST(SearchScanner, IdsAreWholeNumbersAndPositionsCountResultLinks) {
    const std::string link = "http://item.market.test/item.htm?id=";
    struct Case {
        std::string page;
        const char* id;
        bool found;
        int position;
    };
    const Case cases[] = {
        {"<a href=\"" + link + "541234567890\">x</a>", "41234567890", false, 0},
        {"<a href=\"" + link + "412345678905\">x</a>", "41234567890", false, 0},
        {"<a href=\"" + link + "1\">a</a><a href=\"" + link + "41234567890\">b</a>", "41234567890",
         true, 2},
        {"41234567890 <a href=\"" + link + "1\">a</a>", "41234567890", true, 0},
        // A trail byte never starts a match, and letters around the ID do not make it longer.
        {"id=41234567890&s=40", "41234567890", true, 0},
        // An empty ID is found nowhere, not at the page's start.
        {"<a href=\"" + link + "1\">null</a>", "", false, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a found case fail if FindId leaves position unset.
        int position = -1;
        // Positions count result links up to the one holding the ID, and are 0 when the ID stands
        // outside any link; a digit directly before or after the ID makes a different number, so
        // no match.
        EXPECT_EQ(SearchScanner::FindId(c.page, c.id, position), c.found) << c.page;
        if (c.found) {
            EXPECT_EQ(position, c.position) << c.page;
        }
    }
}

TEST(SearchScanner, PagesFollowOneAnotherWithTheirOffsetsAndReferers) {
    SimFixture sim(Catalog());
    ASSERT_TRUE(sim.ok());
    SearchScanner scanner(sim.dir().path(), Short());
    // An ID past result 85 forces all three pages to be fetched, at offsets 0, 40 and 80.
    EXPECT_EQ(scanner.Scan(Utf8ToGbk("连衣裙"), "900000000999").outcome, SearchOutcome::NotListed);

    // The name is sent as its GBK bytes, each written as %XX.
    const std::string first = "http://s.market.test/search?q=%C1%AC%D2%C2%C8%B9";
    const auto log = sim.Log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].url, first);
    EXPECT_EQ(log[1].url, first + "&s=40");
    EXPECT_EQ(log[2].url, first + "&s=80");
    // The first page's referer is the advanced-search page; each later page carries the URL of the
    // page before it.
    EXPECT_EQ(log[0].referer, "http://browse.market.test/browse/ad_search.htm");
    // The simulator's HTTP library logs the Referer %XX-decoded.
    const std::string decoded = "http://s.market.test/search?q=" + Utf8ToGbk("连衣裙");
    EXPECT_EQ(log[1].referer, decoded);
    EXPECT_EQ(log[2].referer, decoded + "&s=40");

    // The record holds the last page exactly as it was fetched.
    std::string lastPage;
    // The last page is fetched again, directly, to compare its bytes with the record written on
    // the miss.
    ASSERT_TRUE(PageFetcher(Short()).GetPage(first + "&s=80", lastPage));
    EXPECT_EQ(ReadFile(sim.dir().path() + "noresult.txt"), lastPage);
}

// Characters that would otherwise split or end the query (space, &, #, +, =, %) and non-ASCII
// bytes all arrive percent-encoded, so the site searches the whole name.
TEST(SearchScanner, NamesReachTheSearchWhole) {
    SimFixture sim(Catalog());
    ASSERT_TRUE(sim.ok());
    struct Case {
        const char* name;
        const char* id;
        const char* query;
    };
    const Case cases[] = {
        {"a b 裙", "910000000001", "a%20b%20%C8%B9"},
        {"x&y 裙", "910000000002", "x%26y%20%C8%B9"},
        {"c#d 裙", "910000000003", "c%23d%20%C8%B9"},
        {"p+q=r 裙", "910000000004", "p%2Bq%3Dr%20%C8%B9"},
        {"50% 折扣", "910000000005", "50%25%20%D5%DB%BF%DB"},
        {"女装 新款", "910000000006", "%C5%AE%D7%B0%20%D0%C2%BF%EE"},
    };
    for (const Case& c : cases) {
        // A fresh scanner for each name, on one simulator; only the last logged URL is checked,
        // which is enough because each of these IDs is listed on page 1.
        SearchScanner scanner(sim.dir().path(), Short());
        EXPECT_EQ(scanner.Scan(Utf8ToGbk(c.name), c.id).outcome, SearchOutcome::Listed) << c.name;
        EXPECT_EQ(sim.Log().back().url, std::string("http://s.market.test/search?q=") + c.query)
            << c.name;
    }
}

TEST(SearchScanner, AMissStaysAMissWhenItsRecordCannotBeWritten) {
    SimFixture sim(Catalog());
    ASSERT_TRUE(sim.ok());
    // The data folder does not exist, so the record cannot be written, yet the item is still
    // reported missing.
    SearchScanner scanner(sim.dir().path() + "no-such-folder/", Short());
    EXPECT_TRUE(scanner.IsItemMissing(Utf8ToGbk("独一无二"), "920000000001"));
}

// Three scanners on three threads against one simulator.
TEST(SearchScanner, ThreeScansAtOnce) {
    SimFixture sim(Catalog());
    ASSERT_TRUE(sim.ok());
    const char* ids[] = {"900000000002", "900000000045", "900000000085"};
    SearchOutcome outcomes[3] = {};
    std::thread workers[3];
    for (int i = 0; i < 3; ++i) {
        workers[i] = std::thread([&, i] {
            outcomes[i] =
                SearchScanner(sim.dir().path(), Short()).Scan(Utf8ToGbk("连衣裙"), ids[i]).outcome;
        });
    }
    for (auto& worker : workers) worker.join();
    for (const SearchOutcome outcome : outcomes) EXPECT_EQ(outcome, SearchOutcome::Listed);
    // IDs 2, 45 and 85 sit on pages 1, 2 and 3, so their scans make 1, 2 and 3 requests: six in
    // all, with none lost or repeated.
    EXPECT_EQ(sim.Log().size(), 1u + 2u + 3u);
}
