// SPDX-License-Identifier: GPL-3.0-or-later
// Faults chosen in the catalog: status codes, redirects, line ends, stalls, drips, big
// bodies, endless search, captchas, latency, and how a fault is picked.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "SimClient.h"
#include "common/CodePageConverter.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The GBK bytes of the next-page link text, converted once and kept in a function-local static.
const std::string& NextPage() {
    static const std::string k = Utf8ToGbk("下一页");
    return k;
}

// A plain GET with item.market.test as the default host and a 10 s client timeout.
SimResponse Get(const MarketSimProcess& sim, const std::string& pathAndQuery,
                const std::string& host = "item.market.test", long timeoutMs = 10000) {
    return Fetch(sim, {.host = host, .pathAndQuery = pathAndQuery, .timeoutMs = timeoutMs});
}

// The rule a client uses to tell a search answer from anything else on the search host.
bool IsSearchAnswer(const std::string& page) {
    // A page counts as a search answer if it has the GBK no-results text, or at least one absolute
    // item link.
    return page.find(Utf8ToGbk("没有找到相关的宝贝")) != std::string::npos ||
           page.find("http://item.market.test/item.htm?id=") != std::string::npos;
}

// Server-side connections on `port` whose client has closed but the server has not
// (CLOSE_WAIT in the kernel's table).
int HalfClosedConnections(int port) {
    // Only the IPv4 table is read. Its first line is column names, and each following row starts
    // with a slot, then the local and remote address as hex ip:port, then the state in hex.
    std::istringstream table(ReadFile("/proc/net/tcp"));
    std::string line;
    std::getline(table, line);  // header
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        // The local port is hexadecimal. For example, 1F90 parses to 8080 with base 16, and is
        // then compared with `port`.
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = local.find(':');
        // State 08 is the kernel's code for CLOSE_WAIT.
        if (colon != std::string::npos && state == "08" &&
            std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
            ++count;
        }
    }
    return count;
}

// The captcha page is recognised by its GBK prompt text.
bool IsCaptcha(const std::string& page) {
    return page.find(Utf8ToGbk("亲，请拖动滑块完成验证")) != std::string::npos;
}

}  // namespace

// The catalog's fault queries are written in UTF-8 JSON, but the requests carry GBK percent
// escapes. Matching therefore works on the decoded query. Malformed escapes, half a character and
// a NUL byte must still get an ordinary no-results answer.
TEST(FaultTest, OnlyRealSearchAnswersLookLikeOne) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"host": "s.market.test", "path": "/search", "query": "验证", "captcha": true},
        {"host": "s.market.test", "path": "/search", "query": "登录", "status": 302,
         "location": "http://login.market.test/member/login.jhtml"},
        {"host": "s.market.test", "path": "/search", "query": "故障", "status": 500},
        {"host": "s.market.test", "path": "/search", "query": "空白", "status": 200, "body": ""}
    ]})"));
    ASSERT_TRUE(sim.ok());
    const struct {
        const char* what;
        std::string pathAndQuery;
        long status;
        bool answer;
    } cases[] = {
        {"results", "/search?q=%C8%C8%C2%F4", 200, true},           // 热卖
        {"no results", "/search?q=%B2%BB%B4%E6%D4%DA", 200, true},  // 不存在
        {"no results past the end", "/search?q=%C8%C8%C2%F4&s=4000", 200, true},
        {"malformed escape", "/search?q=%zz", 200, true},
        {"half a character", "/search?q=%C8", 200, true},
        {"NUL byte", "/search?q=%00", 200, true},
        {"captcha", "/search?q=%D1%E9%D6%A4", 200, false},       // 验证
        {"login wall", "/search?q=%B5%C7%C2%BC", 302, false},    // 登录
        {"server error", "/search?q=%B9%CA%D5%CF", 500, false},  // 故障
        {"empty 200", "/search?q=%BF%D5%B0%D7", 200, false},     // 空白
        {"no such page", "/search.htm?q=%C8%C8%C2%F4", 404, false},
    };
    // Each case checks both the status and whether the page passes the IsSearchAnswer rule.
    for (const auto& c : cases) {
        const SimResponse r = Get(sim, c.pathAndQuery, "s.market.test");
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(IsSearchAnswer(r.body), c.answer) << c.what;
        // A page that is not an answer must not offer a next-page link either.
        if (!c.answer) {
            EXPECT_EQ(r.body.find(NextPage()), std::string::npos) << c.what;
        }
    }

    // The captcha page has its own title and a form, and nothing on it may pass for a result.
    const SimResponse captcha = Get(sim, "/search?q=%D1%E9%D6%A4", "s.market.test");
    EXPECT_TRUE(IsCaptcha(captcha.body));
    EXPECT_NE(captcha.body.find(Utf8ToGbk("<title>安全验证</title>")), std::string::npos);
    EXPECT_NE(captcha.body.find("<form"), std::string::npos);
    // Not a digit on it: the product takes any run of digits for a possible item ID.
    EXPECT_EQ(captcha.body.find_first_of("0123456789"), std::string::npos);

    // The login wall must carry the Location given in the catalog, unchanged.
    const SimResponse wall = Get(sim, "/search?q=%B5%C7%C2%BC", "s.market.test");
    EXPECT_EQ(wall.Header("Location"), "http://login.market.test/member/login.jhtml");
    // Followed, the wall ends on the login form: no answer either.
    const SimResponse followed = Fetch(sim, {.host = "s.market.test",
                                             .pathAndQuery = "/search?q=%B5%C7%C2%BC",
                                             .followRedirects = true});
    // After following the redirect, the final page is the login form, shown by its TPL_username
    // field.
    EXPECT_EQ(followed.status, 200);
    EXPECT_NE(followed.body.find("TPL_username"), std::string::npos);
    EXPECT_FALSE(IsSearchAnswer(followed.body));
}

// The first fault matches only the 热卖 query and comes first. So a 热卖 request is claimed by it and
// never counted by the catch-all second fault, even when it is not challenged.
TEST(FaultTest, CaptchaEveryChallengesEveryNthMatchOfItsOwnFault) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/search", "query": "热卖", "captcha": true, "captcha_every": 3},
        {"path": "/search", "captcha": true, "captcha_every": 2}
    ]})"));
    ASSERT_TRUE(sim.ok());
    // Interleaved: each fault counts only the requests it matches.
    std::string seen;
    // Each round sends one 热卖 search and then one other search, and records one symbol for each.
    for (int i = 0; i < 6; ++i) {
        seen += IsCaptcha(Get(sim, "/search?q=%C8%C8%C2%F4", "s.market.test").body) ? 'C' : '.';
        seen += IsCaptcha(Get(sim, "/search?q=x", "s.market.test").body) ? 'c' : ',';
    }
    // Trace: 热卖 requests are matches 1 to 6 of the first fault, so the 3rd and 6th (i=2 and i=5)
    // give 'C'. The q=x requests are matches 1 to 6 of the second fault, so the 2nd, 4th and 6th
    // (i=1, 3, 5) give 'c'.
    EXPECT_EQ(seen, ".,.cC,.c.,Cc");
    // The others are served normally.
    const SimResponse normal = Get(sim, "/search?q=%C8%C8%C2%F4", "s.market.test");
    // An unchallenged request gets the full result page, with ten item links.
    EXPECT_EQ(Occurrences(normal.body, "item.htm?id="), 10u);

    // Counted across threads: one request in three, exactly.
    TempDir parallelDir;
    // Eight threads send six requests each, 48 in all. Every third match is challenged, so exactly
    // 16, which needs one shared count that loses no update between connections.
    MarketSimProcess parallel(CatalogArgs(parallelDir, R"({"extends": "demo", "faults": [
        {"path": "/search", "captcha": true, "captcha_every": 3}]})"));
    ASSERT_TRUE(parallel.ok());
    // Each thread writes only its own slot, so the threads share no counter of their own.
    std::vector<int> challenged(8, 0);
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                challenged[t] += IsCaptcha(Get(parallel, "/search?q=a", "s.market.test").body);
            }
        });
    }
    for (auto& c : clients) c.join();
    int total = 0;
    for (const int n : challenged) total += n;
    // 48 / 3 = 16.
    EXPECT_EQ(total, 16);
}

// The credentials are the demo seller's valid ones, so only the captcha fault explains the missing
// session.
TEST(FaultTest, ACaptchaInFrontOfTheLoginOpensNoSession) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/member/login.jhtml", "captcha": true}]})"));
    ASSERT_TRUE(sim.ok());
    const SimResponse r = Fetch(sim, {.host = "login.market.test",
                                      .pathAndQuery = "/member/login.jhtml",
                                      .postBody = "TPL_username=demo_seller&TPL_password=demo"});
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(IsCaptcha(r.body));
    // An empty Set-Cookie header means no session cookie was issued.
    EXPECT_EQ(r.Header("Set-Cookie"), "");
}

// The fault with a location but no status (bare.htm) gets 302. Locations are sent exactly as
// written, even relative ones like p.htm. The fault for item 520184730001 has a query, so it does
// not touch item 520184730002.
TEST(FaultTest, AnswersWithTheChosenStatusAndLocation) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/s204.htm", "status": 204},
        {"path": "/s300.htm", "status": 300, "location": "http://item.market.test/x.htm"},
        {"path": "/s301.htm", "status": 301, "location": "/x.htm"},
        {"path": "/s302.htm", "status": 302, "location": "p.htm"},
        {"path": "/s303.htm", "status": 303, "location": "../p.htm?a='b'"},
        {"path": "/s304.htm", "status": 304},
        {"path": "/s305.htm", "status": 305, "location": "/q?u=http://s.market.test/"},
        {"path": "/s306.htm", "status": 306, "location": "/x.htm"},
        {"path": "/s307.htm", "status": 307, "location": "/x.htm"},
        {"path": "/bare.htm", "location": "/x.htm"},
        {"path": "/noloc.htm", "status": 302},
        {"path": "/s404.htm", "status": 404},
        {"path": "/item.htm", "query": "id=520184730001", "status": 500}
    ]})"));
    ASSERT_TRUE(sim.ok());
    const struct {
        std::string path;
        long status;
        std::string location;
        bool body;
    } cases[] = {
        {"/s204.htm", 204, "", false},
        {"/s300.htm", 300, "http://item.market.test/x.htm", true},
        {"/s301.htm", 301, "/x.htm", true},
        {"/s302.htm", 302, "p.htm", true},
        {"/s303.htm", 303, "../p.htm?a='b'", true},
        {"/s304.htm", 304, "", false},
        {"/s305.htm", 305, "/q?u=http://s.market.test/", true},
        {"/s306.htm", 306, "/x.htm", true},
        {"/s307.htm", 307, "/x.htm", true},
        {"/bare.htm", 302, "/x.htm", true},
        {"/noloc.htm", 302, "", true},
        {"/s404.htm", 404, "", true},
        {"/item.htm?id=520184730001", 500, "", true},
        {"/item.htm?id=520184730002", 200, "", true},  // another query: no fault
    };
    // Each path is fetched without following redirects, so the raw status and Location are
    // checked.
    for (const auto& c : cases) {
        const SimResponse r = Get(sim, c.path);
        EXPECT_EQ(r.status, c.status) << c.path;
        EXPECT_EQ(r.Header("Location"), c.location) << c.path;
        // Only 204 and 304 come back without a body. Every other status, redirects included,
        // carries one.
        EXPECT_EQ(!r.body.empty(), c.body) << c.path;
    }
}

// A redirect_loop fault with no status uses 302. Each hop points to the same host and path with
// loop set to one more than the request's loop value.
TEST(FaultTest, RedirectLoopNamesANewUrlOnEveryHop) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"faults": [
        {"path": "/loop.htm", "redirect_loop": true},
        {"path": "/search", "redirect_loop": true, "status": 301}
    ]})"));
    ASSERT_TRUE(sim.ok());
    const SimResponse first = Get(sim, "/loop.htm");
    EXPECT_EQ(first.status, 302);
    // A request with no loop parameter counts as 0, so the first hop is loop=1.
    EXPECT_EQ(first.Header("Location"), "http://item.market.test/loop.htm?loop=1");
    EXPECT_EQ(Get(sim, "/loop.htm?loop=41").Header("Location"),
              "http://item.market.test/loop.htm?loop=42");
    // On the search path, the original query q=a is not carried over: the Location holds only
    // loop=1, with the catalog's status 301.
    const SimResponse search = Get(sim, "/search?q=a", "s.market.test");
    EXPECT_EQ(search.status, 301);
    EXPECT_EQ(search.Header("Location"), "http://s.market.test/search?loop=1");

    // A client without a hop limit of its own would never get out.
    SimResponse followed = Fetch(
        sim, {.host = "item.market.test", .pathAndQuery = "/loop.htm", .followRedirects = true});
    // Fetch gives up on the endless chain, so the transfer is reported as failed instead of
    // returning a final page.
    EXPECT_FALSE(followed.transferOk);
}

// The fault body starts as "第一行\r\n第二行\n\n". lf turns every CRLF into LF; crlf turns every bare LF
// into CRLF. stray_cr uses CRLF and adds a lone CR before each non-empty line. final_line_break
// false drops only the last break.
TEST(FaultTest, RewritesLineEnds) {
    const std::string one = Utf8ToGbk("第一行"), two = Utf8ToGbk("第二行");
    const struct {
        const char* what;
        const char* fault;  // fields added to {"path": "/t.htm", "body": ...}
        std::string body;
    } cases[] = {
        {"as given", "", one + "\r\n" + two + "\n\n"},
        {"bare LF", R"("line_ends": "lf")", one + "\n" + two + "\n\n"},
        {"CR LF", R"("line_ends": "crlf")", one + "\r\n" + two + "\r\n\r\n"},
        {"stray CR", R"("line_ends": "stray_cr")", "\r" + one + "\r\n\r" + two + "\r\n\r\n"},
        {"no final break", R"("line_ends": "crlf", "final_line_break": false)",
         one + "\r\n" + two + "\r\n"},
    };
    // Each case gets a fresh directory and process, since the catalog differs only in the fault's
    // extra fields.
    for (const auto& c : cases) {
        TempDir dir;
        std::string fault = R"({"path": "/t.htm", "body": "第一行\r\n第二行\n\n")";
        // An empty fault string adds no fields, so the body is served exactly as given.
        if (*c.fault != '\0') fault += std::string(", ") + c.fault;
        // The UTF-8 text in the JSON is served as GBK, which is why the expected bodies are built
        // with Utf8ToGbk.
        MarketSimProcess sim(CatalogArgs(dir, R"({"faults": [)" + fault + "}]}"));
        ASSERT_TRUE(sim.ok()) << c.what;
        EXPECT_EQ(Get(sim, "/t.htm").body, c.body) << c.what;
    }
}

// Line-end rewriting also applies to a real search result page, not only to a body the fault
// supplies.
TEST(FaultTest, LineEndsApplyToTheRealPageToo) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/search", "line_ends": "lf", "final_line_break": false}]})"));
    ASSERT_TRUE(sim.ok());
    const SimResponse r = Get(sim, "/search?q=" + std::string("%C8%C8%C2%F4"), "s.market.test");
    // With lf set, no CR remains anywhere, and with final_line_break false the body does not end
    // in a newline.
    EXPECT_EQ(r.body.find('\r'), std::string::npos);
    EXPECT_NE(r.body.back(), '\n');
    EXPECT_EQ(Occurrences(r.body, "item.htm?id=7100000000"), 10u);  // the ten 热卖 filler items
}

// long.htm stops after 4 of its 10 bytes for 600 s. short.htm pauses 0.3 s at its default point
// and then finishes.
TEST(FaultTest, StallsAfterPartOfTheBody) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"faults": [
        {"path": "/long.htm", "body": "0123456789", "stall_seconds": 600, "stall_after_bytes": 4},
        {"path": "/short.htm", "body": "0123456789", "stall_seconds": 0.3}
    ]})"));
    ASSERT_TRUE(sim.ok());
    // The 1.5 s client timeout ends the wait long before the 600 s stall is over.
    const SimResponse cut = Get(sim, "/long.htm", "item.market.test", 1500);
    EXPECT_FALSE(cut.transferOk);
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.Header("Content-Length"), "10");
    EXPECT_EQ(cut.body, "0123");
    // The 0.3 s stall is well within the default 10 s timeout, so the whole body arrives.
    const SimResponse whole = Get(sim, "/short.htm");
    EXPECT_TRUE(whole.transferOk);
    EXPECT_EQ(whole.body, "0123456789");
}

// Four bytes leave three gaps of 0.2 s, 0.6 s in all. The check asks for only 0.5 s.
TEST(FaultTest, DripsTheBodyOneByteAtATime) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"faults": [
        {"path": "/drip.htm", "body": "abcd", "drip_seconds": 0.2},
        {"path": "/late.htm", "body": "0123456789", "drip_seconds": 30, "drip_after_bytes": 6}
    ]})"));
    ASSERT_TRUE(sim.ok());
    // Loose bounds: three pauses of 0.2 s at the least.
    const auto start = std::chrono::steady_clock::now();
    // Timing starts just before the request, so the measured time includes all three gaps.
    const SimResponse drip = Get(sim, "/drip.htm");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(drip.transferOk);
    EXPECT_EQ(drip.body, "abcd");

    // The first bytes at once, the headers with the full length.
    const SimResponse late = Get(sim, "/late.htm", "item.market.test", 1500);
    EXPECT_FALSE(late.transferOk);
    EXPECT_EQ(late.Header("Content-Length"), "10");
    EXPECT_EQ(late.body, "012345");
}

// Eight clients each give up on the 600 s drip after 500 ms.
TEST(FaultTest, ClientsThatLeaveMidDripAreLetGo) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/drip.htm", "body": "0123456789", "drip_seconds": 600}]})"));
    ASSERT_TRUE(sim.ok());
    std::vector<std::thread> leavers;
    for (int i = 0; i < 8; ++i) {
        // Each leaver's 500 ms timeout is far shorter than the 600 s drip pause, so every one
        // abandons its connection mid-drip.
        leavers.emplace_back([&sim] { Get(sim, "/drip.htm", "item.market.test", 500); });
    }
    for (auto& t : leavers) t.join();
    // The simulator closes its side long before the ten-minute pause is over; a thread
    // that waited it out would keep its connection half-closed all that time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The loop polls every 50 ms for up to 10 s, until no connection on the simulator's port is
    // left in CLOSE_WAIT.
    while (HalfClosedConnections(sim.port()) > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After the leavers, the server must also still answer an ordinary item page.
    EXPECT_EQ(HalfClosedConnections(sim.port()), 0);
    EXPECT_EQ(Get(sim, "/item.htm?id=520184730001").status, 200);
}

// body_megabytes counts units of 1048576 bytes. 1.5 gives 1572864 bytes, made of digit-free filler
// followed by the page text.
TEST(FaultTest, BigBodyIsFillerFollowedByThePage) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/big.htm", "body": "<a>520184730001</a>", "body_megabytes": 1.5},
        {"path": "/search", "body_megabytes": 0.2, "stall_seconds": 0.2}
    ]})"));
    ASSERT_TRUE(sim.ok());
    const SimResponse big = Get(sim, "/big.htm");
    // ASSERT stops the test here, because the offset checks below only make sense on a body of the
    // expected size.
    ASSERT_EQ(big.body.size(), 1572864u);
    const std::size_t id = big.body.find("520184730001");
    // The page "<a>520184730001</a>" has 19 bytes, and the ID starts after the 3-byte "<a>". So it
    // starts 16 bytes before the end.
    EXPECT_EQ(id, big.body.size() - 16);
    // The first digit in the whole body is the ID itself, which shows the filler contains no
    // digits at all.
    EXPECT_EQ(big.body.find_first_of("0123456789"), id);  // no digit in the filler

    // Padding a real search page, with a stall in the middle of it.
    const SimResponse search =
        Get(sim, "/search?q=" + std::string("%C8%C8%C2%F4"), "s.market.test");
    EXPECT_TRUE(search.transferOk);
    // 0.2 × 1048576 = 209715.2, so the padded page is 209715 bytes. The 0.2 s stall slows it but
    // still lets it finish.
    EXPECT_EQ(search.body.size(), 209715u);
    EXPECT_EQ(Occurrences(search.body, "item.htm?id="), 10u);
}

// The query matches no title, yet every offset, even one far past any real page, gets a next-page
// link and no items.
TEST(FaultTest, EndlessSearchAlwaysOffersTheNextPage) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/search", "query": "不存在", "endless_next_page": true}]})"));
    ASSERT_TRUE(sim.ok());
    const std::string q = "/search?q=%B2%BB%B4%E6%D4%DA";  // 不存在, matches no title
    // The offsets are none, 40 and 4000000; each is appended to the same no-results query.
    for (const char* offset : {"", "&s=40", "&s=4000000"}) {
        const SimResponse r = Get(sim, q + offset, "s.market.test");
        EXPECT_NE(r.body.find(NextPage()), std::string::npos) << offset;
        EXPECT_EQ(Occurrences(r.body, "item.htm?id="), 0u) << offset;
    }
    // Other searches end as usual.
    EXPECT_EQ(Get(sim, "/search?q=%C8%C8%C2%F4", "s.market.test").body.find(NextPage()),
              std::string::npos);
}

// The fault's query page=2 matches only the second list page. page=3 is served normally.
TEST(FaultTest, RedirectsTheSecondListPageToTheFirst) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"host": "seller.market.test", "path": "/auction/goods/goods_on_sale.htm",
         "query": "page=2", "status": 302, "location": "/auction/goods/goods_on_sale.htm?page=1"}
    ]})"));
    ASSERT_TRUE(sim.ok());
    const std::string jar = dir.path() + "jar.txt";
    // Logs in as the demo seller, and the cookie jar carries the session into the list requests
    // below.
    Fetch(sim, {.host = "login.market.test",
                .pathAndQuery = "/member/login.jhtml",
                .postBody = "TPL_username=demo_seller&TPL_password=demo",
                .cookieJar = jar});
    const std::string list = "/auction/goods/goods_on_sale.htm";
    const SimResponse second = Fetch(
        sim, {.host = "seller.market.test", .pathAndQuery = list + "?page=2", .cookieJar = jar});
    // Without following, the raw 302 and its relative Location are visible.
    EXPECT_EQ(second.status, 302);
    EXPECT_EQ(second.Header("Location"), list + "?page=1");
    const SimResponse followed = Fetch(sim, {.host = "seller.market.test",
                                             .pathAndQuery = list + "?page=2",
                                             .cookieJar = jar,
                                             .followRedirects = true});
    EXPECT_EQ(followed.status, 200);
    // Following the redirect lands on the first list page, which has six links in the "<A HREF="
    // form.
    EXPECT_EQ(Occurrences(followed.body, "<A HREF="), 6u);
    // The page=3 request does not match the page=2 fault, so it is served normally.
    EXPECT_EQ(
        Fetch(sim,
              {.host = "seller.market.test", .pathAndQuery = list + "?page=3", .cookieJar = jar})
            .status,
        200);
}

// The first fault matches "s=40" in the raw query and only on s.market.test. The second matches
// the decoded query, where '+' becomes a space. The third applies only to item.market.test.
TEST(FaultTest, ChoosesByHostPathAndRawOrDecodedQuery) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"host": "s.market.test", "path": "/search", "query": "s=40", "status": 500},
        {"path": "/search", "query": "热卖 新款", "status": 404},
        {"host": "item.market.test", "path": "/x.htm", "status": 503}
    ]})"));
    ASSERT_TRUE(sim.ok());
    const struct {
        std::string host, path;
        long status;
    } cases[] = {
        {"s.market.test", "/search?q=a&s=40", 500},
        {"s.market.test", "/search?q=a", 200},
        {"s.market.test", "/search?q=%C8%C8%C2%F4+%D0%C2%BF%EE", 404},  // 热卖 新款, escaped
        {"s.market.test", "/search?q=%C8%C8%C2%F4%D0%C2%BF%EE", 200},
        {"item.market.test", "/x.htm", 503},
        {"seller.market.test", "/x.htm", 404},        // the fault names another host
        {"s.market.test", "/search/?q=a&s=40", 404},  // paths match exactly
    };
    for (const auto& c : cases) {
        // The decoded query without its space does not match the second fault (200).
        // seller.market.test has no /x.htm of its own (404). "/search/" is not "/search", so it
        // gets 404 instead of the fault's 500.
        EXPECT_EQ(Get(sim, c.path, c.host).status, c.status) << c.host << c.path;
    }
}

// These are the demo seller's valid credentials, so only the 500 fault explains why no session
// opens.
TEST(FaultTest, AFailedLoginOpensNoSession) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/member/login.jhtml", "status": 500}]})"));
    ASSERT_TRUE(sim.ok());
    const SimResponse r = Fetch(sim, {.host = "login.market.test",
                                      .pathAndQuery = "/member/login.jhtml",
                                      .postBody = "TPL_username=demo_seller&TPL_password=demo"});
    // The fault's status replaces the login answer.
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.Header("Set-Cookie"), "");
}

// A per-fault latency delays only matching requests, while --latency delays every request.
TEST(FaultTest, LatencyDelaysTheAnswer) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "faults": [
        {"path": "/item.htm", "query": "id=520184730001", "latency_ms": 600000}]})"));
    ASSERT_TRUE(sim.ok());
    // A 600000 ms (ten minute) delay against a 500 ms timeout must fail. The other item, with no
    // fault, answers within 5 s.
    EXPECT_FALSE(Get(sim, "/item.htm?id=520184730001", "item.market.test", 500).transferOk);
    EXPECT_TRUE(Get(sim, "/item.htm?id=520184730002", "item.market.test", 5000).transferOk);

    // No catalog is given here, so any fault latency is ruled out. The delay must come from
    // --latency alone, and it applies to an item that has no fault.
    MarketSimProcess slow({"--latency", "600000"});
    ASSERT_TRUE(slow.ok());
    EXPECT_FALSE(Get(slow, "/item.htm?id=520184730002", "item.market.test", 500).transferOk);
}
