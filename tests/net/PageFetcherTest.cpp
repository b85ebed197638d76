// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "net/PageFetcher.h"
#include "support/RefusingPort.h"
#include "support/SimFixture.h"

using namespace sorvane;
using sorvane::test::SimFixture;

namespace {

// The Referer a brand-new fetcher sends on its first GET, as RefererChainAndRequestHeaders checks.
const char* const kBrowseReferer = "http://browse.market.test/browse/ad_search.htm";
const char* const kItem1 = "http://item.market.test/item.htm?id=520000000001";

// One catalog is shared by every test here: one seller with two items, plus faults keyed by path
// (and by host for the login ones). The faults make the simulator reply with chosen line ends,
// statuses, Location targets, endless redirects, a stall or an oversized body.
const char* const kCatalog = R"({
  "sellers": [{"name": "店主甲", "password": "pw1", "items": [
    {"id": "520000000001", "title": "测试宝贝一"},
    {"id": "520000000002", "title": "测试宝贝二"}]}],
  "faults": [
    {"path": "/lf.htm", "body": "第一行\n第二行", "line_ends": "lf", "final_line_break": false},
    {"path": "/crlf.htm", "body": "第一行\n第二行", "line_ends": "crlf"},
    {"path": "/stray.htm", "body": "第一行\n第二行", "line_ends": "stray_cr"},
    {"path": "/204.htm", "status": 204},
    {"path": "/300.htm", "status": 300, "location": "/item.htm?id=520000000001"},
    {"path": "/306.htm", "status": 306, "location": "item.htm?id=520000000002"},
    {"path": "/a/b/up.htm", "status": 301, "location": "../../item.htm?id=520000000001"},
    {"path": "/307.htm", "status": 307, "location": "/item.htm?id=520000000001"},
    {"path": "/noloc.htm", "status": 302},
    {"path": "/abs.htm", "location": "http://browse.market.test/browse/ad_search.htm"},
    {"path": "/inquery.htm", "location": "/item.htm?id=520000000001&back=http://x"},
    {"path": "/loop.htm", "redirect_loop": true},
    {"path": "/stall.htm", "body": "一\n二\n三", "stall_seconds": 30, "stall_after_bytes": 5},
    {"path": "/huge.htm", "body_megabytes": 65},
    {"host": "login.market.test", "path": "/loop.jhtml", "redirect_loop": true},
    {"host": "login.market.test", "path": "/down.jhtml", "status": 500}
  ]
})";

// Only these limits change from the defaults. connectRetries keeps its default, so
// RefusedConnectionIsRetriedThenFails waits at least connectRetries × 100 ms.
FetchTimeouts Short() {
    FetchTimeouts t;
    t.connectMs = 2000;
    t.retryBackoffMs = 100;
    t.receiveIdleMs = 1000;
    return t;
}

std::string Gbk(const char* utf8) { return Utf8ToGbk(utf8); }

// The seller's login body with the name in GBK. No escaping is needed because no field holds a
// reserved character.
std::string LoginForm() { return "TPL_username=" + Gbk("店主甲") + "&TPL_password=pw1"; }

}  // namespace

// LF-only, CRLF and stray-CR replies all come out as CRLF-ended lines, including a last line sent
// without a break. Callers therefore match text independent of the server's line ends.
TEST(PageFetcher, LineEndsOfTheReplyDoNotChangeTheBody) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    const std::string expected = Gbk("第一行\r\n第二行\r\n");
    for (const char* path : {"/lf.htm", "/crlf.htm", "/stray.htm"}) {
        PageFetcher fetcher(Short());
        std::string body;
        EXPECT_TRUE(fetcher.GetPage(std::string("http://item.market.test") + path, body)) << path;
        EXPECT_EQ(body, expected) << path;
        EXPECT_EQ(fetcher.StatusCode(), 200u);
    }
}

TEST(PageFetcher, StatusClassesAndRedirects) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    // requests is how many entries the simulator logs for the case, so 2 means one redirect hop
    // was followed. Statuses 300 and 306 are followed like 301. A 307 and a missing page fail
    // after a single request, with the text emptied.
    struct Case {
        const char* path;
        bool ok;
        const char* bodyHolds;  // UTF-8; nullptr: the body must equal `exactBody`
        const char* exactBody;
        std::size_t requests;
    };
    // A redirect empties the text before the next hop; success appends to what is there.
    const Case cases[] = {
        {"/item.htm?id=520000000001", true, "测试宝贝一", nullptr, 1},
        // Success appends: the caller's text stays in front.
        {"/204.htm", true, nullptr, "kept", 1},
        {"/300.htm", true, "测试宝贝一", nullptr, 2},
        {"/306.htm", true, "测试宝贝二", nullptr, 2},
        {"/a/b/up.htm", true, "测试宝贝一", nullptr, 2},
        {"/abs.htm", true, nullptr, nullptr, 2},
        {"/307.htm", false, nullptr, "", 1},
        {"/nothing.htm", false, nullptr, "", 1},
        // A redirect without a target leaves the text alone.
        {"/noloc.htm", false, nullptr, "kept", 1},
        // A target holding "http://" anywhere is taken as it stands: here it is no URL.
        {"/inquery.htm", false, nullptr, "", 1},
    };
    // logged keeps the log length after the previous case, so each case counts only its own
    // requests.
    std::size_t logged = 0;
    for (const Case& c : cases) {
        PageFetcher fetcher(Short());
        std::string body = "kept";
        EXPECT_EQ(fetcher.GetPage(std::string("http://item.market.test") + c.path, body), c.ok)
            << c.path;
        if (c.bodyHolds != nullptr) {
            EXPECT_TRUE(gbk::Contains(body, Gbk(c.bodyHolds))) << c.path;
            // After a single request the text still starts with "kept", because success appends.
            // After a redirect it does not, because the text was emptied before the second hop.
            EXPECT_EQ(body.rfind("kept", 0) == 0, c.requests == 1) << c.path;
        } else if (c.exactBody != nullptr) {
            EXPECT_EQ(body, c.exactBody) << c.path;
        }
        const std::size_t now = sim.Log().size();
        EXPECT_EQ(now - logged, c.requests) << c.path;
        logged = now;
    }
}

// A fetcher sends the URL it last fetched as Referer on its next GET, while a new fetcher sends
// kBrowseReferer. Five requests are logged: the item, 300.htm, its redirect hop, the fresh
// fetcher's item, and the POST.
TEST(PageFetcher, RefererChainAndRequestHeaders) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    {
        PageFetcher fetcher(Short());
        std::string body;
        ASSERT_TRUE(fetcher.GetPage(kItem1, body));
        body.clear();
        ASSERT_TRUE(fetcher.GetPage("http://item.market.test/300.htm", body));
    }
    PageFetcher fresh(Short());
    std::string body;
    ASSERT_TRUE(fresh.GetPage(kItem1, body));
    std::string reply;
    ASSERT_TRUE(fresh.PostForm("login.market.test", "/member/login.jhtml", LoginForm(), reply));

    const auto log = sim.Log();
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0].referer, kBrowseReferer);
    EXPECT_EQ(log[1].url, "http://item.market.test/300.htm");
    EXPECT_EQ(log[1].referer, kItem1);
    // The hop of a redirect names the URL that redirected.
    EXPECT_EQ(log[2].url, kItem1);
    EXPECT_EQ(log[2].referer, "http://item.market.test/300.htm");
    EXPECT_EQ(log[3].referer, kBrowseReferer);
    // The first four entries are the GETs and share one header set. The POST carries its own user
    // agent and no Referer.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log[i].method, "GET");
        EXPECT_EQ(log[i].userAgent, "Mozilla/4.0 404 0 64");
        EXPECT_EQ(log[i].accept, "text/*");
    }
    EXPECT_EQ(log[4].method, "POST");
    EXPECT_EQ(log[4].url, "http://login.market.test/member/login.jhtml");
    EXPECT_EQ(log[4].referer, "");
    EXPECT_EQ(log[4].userAgent,
              "Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2) Firefox/3.6");
    EXPECT_EQ(log[4].accept, "text/*");
}

// Other schemes, a URL without a scheme and the empty string are refused before any request: the
// body keeps "kept" and the simulator logs nothing.
TEST(PageFetcher, OnlyHttpAndHttpsUrlsAreFetched) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    for (const char* url :
         {"ftp://item.market.test/x", "file:///etc/passwd", "item.market.test/item.htm", ""}) {
        PageFetcher fetcher(Short());
        std::string body = "kept";
        EXPECT_FALSE(fetcher.GetPage(url, body)) << url;
        EXPECT_EQ(body, "kept") << url;
    }
    EXPECT_TRUE(sim.Log().empty());
}

// The loop fault redirects forever. GET stops after kMaxRedirectHops hops, so 1 + kMaxRedirectHops
// requests are logged and the body is emptied.
TEST(PageFetcher, RedirectLoopsEnd) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    PageFetcher fetcher(Short());
    std::string body = "kept";
    EXPECT_FALSE(fetcher.GetPage("http://item.market.test/loop.htm", body));
    EXPECT_EQ(body, "");
    EXPECT_EQ(sim.Log().size(), 1u + PageFetcher::kMaxRedirectHops);

    std::string reply;
    // PostForm obeys the same cap, which doubles the log total. It returns false with an empty
    // reply and an empty PostFailure, because the POST itself was sent.
    EXPECT_FALSE(fetcher.PostForm("login.market.test", "/loop.jhtml", "a=1", reply));
    EXPECT_EQ(reply, "");
    EXPECT_EQ(sim.Log().size(), 2u * (1 + PageFetcher::kMaxRedirectHops));
    EXPECT_EQ(fetcher.PostFailure(), "");
}

// The server sends 5 bytes and then pauses 30 s, and the 1000 ms idle limit from Short() ends the
// read. In GBK those 5 bytes are "一", LF and "二" without its LF, so only the completed first line
// stays.
TEST(PageFetcher, SilentServerTripsTheIdleTimeout) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    PageFetcher fetcher(Short());
    std::string body;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(fetcher.GetPage("http://item.market.test/stall.htm", body));
    // Well before the server's 30 s pause ends; the lines read before it stay.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(body, Gbk("一\r\n"));
}

// A 65 MB body exceeds the fetcher's reply cap. The fetch fails and the body is emptied rather
// than left with "kept" or a partial reply.
TEST(PageFetcher, ReplyOverTheCapFails) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    PageFetcher fetcher(Short());
    std::string body = "kept";
    EXPECT_FALSE(fetcher.GetPage("http://item.market.test/huge.htm", body));
    EXPECT_EQ(body, "");
}

// The port refuses every connection. Whether the URL is direct or goes through the proxy, the call
// lasts at least connectRetries × retryBackoffMs, fails, empties the body, and leaves StatusCode
// at 0xFFFFFFFF because no reply came.
TEST(PageFetcher, RefusedConnectionIsRetriedThenFails) {
    test::RefusingPort refusing;
    ASSERT_GT(refusing.port(), 0);
    const int port = refusing.port();
    const FetchTimeouts timeouts = Short();
    const std::string direct = "http://127.0.0.1:" + std::to_string(port) + "/item.htm";
    for (const bool viaProxy : {false, true}) {
        // On the second pass http_proxy sends the kItem1 request to the refusing port.
        if (viaProxy) setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(port)).c_str(), 1);
        PageFetcher fetcher(timeouts);
        std::string body = "kept";
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(fetcher.GetPage(viaProxy ? kItem1 : direct, body)) << viaProxy;
        EXPECT_GE(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(timeouts.connectRetries * timeouts.retryBackoffMs));
        EXPECT_EQ(body, "");
        EXPECT_EQ(fetcher.StatusCode(), 0xFFFFFFFFu);
    }
    // A POST that cannot connect fails quietly: the boxes are for a request that cannot
    // even be set up.
    std::string reply;
    // http_proxy is still set, so this POST cannot connect either.
    PageFetcher poster(timeouts);
    EXPECT_FALSE(poster.PostForm("login.market.test", "/member/login.jhtml", "a=1", reply));
    EXPECT_EQ(poster.PostFailure(), "");
    unsetenv("http_proxy");
}

// One fetcher makes all the posts, so PostFailure is read after each call.
TEST(PageFetcher, PostFormResults) {
    SimFixture sim(kCatalog);
    ASSERT_TRUE(sim.ok());
    PageFetcher fetcher(Short());

    std::string reply;
    EXPECT_TRUE(fetcher.PostForm("login.market.test", "/member/login.jhtml", LoginForm(), reply));
    EXPECT_TRUE(gbk::Contains(reply, Gbk("账号管理")));
    EXPECT_EQ(fetcher.PostFailure(), "");

    // Sent, but no usable page: true with the reply untouched.
    reply = "kept";
    // The 500 fault on this path counts as sent, so PostForm returns true, but the reply is
    // written only for a usable page.
    EXPECT_TRUE(fetcher.PostForm("login.market.test", "/down.jhtml", "a=1", reply));
    EXPECT_EQ(reply, "kept");

    // A host that cannot stand in a URL: the caller gets the words for the connection box; a
    // port is part of a host.
    for (const char* host : {"", "bad host", "a/b", "h:80a", "h\r\nX: 1"}) {
        EXPECT_FALSE(fetcher.PostForm(host, "/member/login.jhtml", "a=1", reply)) << host;
        EXPECT_EQ(fetcher.PostFailure(), "sorry,connection to the server failed") << host;
    }
}

// The login's cookies reach a different fetcher on a different thread, and a redirect
// after the POST is followed with the cookie it set.
TEST(PageFetcher, CookiesCrossFetchersAndThreads) {
    // Before login, the list page lacks the record count, which only a logged-in session sees.
    const std::string listUrl = "http://seller.market.test/auction/goods/goods_on_sale.htm";
    const std::string count = Gbk("共有2条记录");
    for (const bool loginRedirect : {false, true}) {
        std::string catalog = kCatalog;
        // Inserting at index 1, right after the opening brace, adds login_redirect as the
        // catalog's first key.
        if (loginRedirect) catalog.insert(1, R"("login_redirect": true,)");
        SimFixture sim(catalog);
        ASSERT_TRUE(sim.ok());

        std::string before;
        PageFetcher(Short()).GetPage(listUrl, before);
        EXPECT_FALSE(gbk::Contains(before, count));

        std::string reply;
        // Each request uses a temporary fetcher on its own thread, so the cookie set by the login
        // must outlive the fetcher and cross threads.
        std::thread([&] {
            PageFetcher(Short()).PostForm("login.market.test", "/member/login.jhtml", LoginForm(),
                                          reply);
        }).join();
        EXPECT_TRUE(gbk::Contains(reply, Gbk("账号管理"))) << loginRedirect;

        std::string page;
        std::thread([&] { PageFetcher(Short()).GetPage(listUrl, page); }).join();
        EXPECT_TRUE(gbk::Contains(page, count)) << loginRedirect;

        const auto log = sim.Log();
        ASSERT_FALSE(log.empty());
        // The last logged request is the list GET, and it carries the session cookie.
        EXPECT_NE(log.back().cookie.find("market_session="), std::string::npos);
        if (loginRedirect) {
            // With the redirect the log holds four entries: the list GET, the POST, the followed
            // welcome GET and the list GET again.
            ASSERT_EQ(log.size(), 4u);
            EXPECT_EQ(log[2].method, "GET");
            EXPECT_EQ(log[2].url, "http://login.market.test/member/welcome.htm");
        }
    }
}
