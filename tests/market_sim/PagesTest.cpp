// SPDX-License-Identifier: GPL-3.0-or-later
// The four page kinds: login, seller-centre list, item pages, search.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "SimClient.h"
#include "common/CodePageConverter.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// The cached marker is converted to GBK once, on the first call, because page bodies are GBK
// bytes. Its presence in a body is what the tests take as "signed in".
const std::string& AccountManagement() {
    static const std::string k = Utf8ToGbk("账号管理");
    return k;
}
// Search pages show this marker only while more results remain. The tests look for its absence on
// last pages and pages past the end.
const std::string& NextPage() {
    static const std::string k = Utf8ToGbk("下一页");
    return k;
}

// %XX for every byte, the way a careful client sends GBK.
std::string Escape(const std::string& bytes) {
    // Every byte is escaped, ASCII included, with upper-case hex. For example 'A' (0x41) becomes
    // "%41": the high nibble 4 and the low nibble 1 each index kHex.
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : bytes) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// Name and password go in exactly as given, with no escaping. Callers decide whether to pass raw
// GBK, %XX escapes or a literal '+'.
std::string LoginForm(const std::string& name, const std::string& password) {
    return "TPL_username=" + name + "&TPL_password=" + password +
           "&_tb_token_=&actionForStable=enable_post_user_action&action=Authenticator";
}

// An empty jar stores no cookies. With follow left false, a 302 comes back as is rather than the
// page it points to.
SimResponse Login(const MarketSimProcess& sim, const std::string& form, const std::string& jar = {},
                  bool follow = false) {
    return Fetch(sim, {.host = "login.market.test",
                       .pathAndQuery = "/member/login.jhtml",
                       .postBody = form,
                       .cookieJar = jar,
                       .followRedirects = follow});
}

// The query is pasted onto the path, so it must be empty or start with '?'. The jar carries the
// session cookie set at login.
SimResponse ListPage(const MarketSimProcess& sim, const std::string& jar,
                     const std::string& query = {}) {
    return Fetch(sim, {.host = "seller.market.test",
                       .pathAndQuery = "/auction/goods/goods_on_sale.htm" + query,
                       .cookieJar = jar});
}

// The query is sent byte for byte. This lets the search tests send raw GBK, raw '&' and raw
// quotes.
SimResponse Search(const MarketSimProcess& sim, const std::string& rawQuery) {
    return Fetch(sim, {.host = "s.market.test", .pathAndQuery = "/search?" + rawQuery});
}

// Collects each line that starts with the upper-case "<A HREF", up to its CR LF. If an anchor has
// no CR LF after it, substr takes the rest of the page and pos becomes npos, which ends the loop.
std::vector<std::string> AnchorLines(const std::string& page) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while ((pos = page.find("<A HREF", pos)) != std::string::npos) {
        const std::size_t end = page.find("\r\n", pos);
        lines.push_back(page.substr(pos, end - pos));
        pos = end;
    }
    return lines;
}

// The first seller has a plain item, a raw_title_attr item and a shielded item. "nopass" has an
// empty password and no items. The filler items carry ranks; the search tests expect rank -1
// first, then unranked, then rank 5.
const char* kShopCatalog = R"({
  "sellers": [
    {"name": "张三小店", "password": "p+q", "items": [
      {"id": 1000001, "title": "中文"},
      {"id": 1000002, "title": "a<b>&\"c", "raw_title_attr": true},
      {"id": 1000003, "title": "x & y", "shielded": true}
    ]},
    {"name": "nopass", "password": ""}
  ],
  "filler": [
    {"id": 2000001, "title": "x & y two words"},
    {"id": 2000002, "title": "late x & y", "rank": 5},
    {"id": 2000003, "title": "first x & y", "rank": -1}
  ]
})";

}  // namespace

// Only %XX escapes are decoded before the byte comparison, so '+' stays a plus. "p%2Bq" decodes to
// "p+q" and signs in, while "p%20q" decodes to "p q" and fails.
TEST(LoginPageTest, MatchesNameAndPasswordAsRawGbkDecodingOnlyPercentEscapes) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, kShopCatalog));
    ASSERT_TRUE(sim.ok());
    const std::string name = Utf8ToGbk("张三小店");
    const struct {
        const char* what;
        std::string form;
        bool signedIn;
    } cases[] = {
        {"raw GBK name", LoginForm(name, "p+q"), true},
        {"escaped GBK name", LoginForm(Escape(name), "p%2Bq"), true},
        {"escaped space is no plus", LoginForm(name, "p%20q"), false},
        {"wrong password", LoginForm(name, "p+Q"), false},
        {"unknown name", LoginForm("nobody", "p+q"), false},
        {"empty password", LoginForm("nopass", ""), true},
        {"fields missing", "user=x", false},
    };
    // The login page answers 200 whether or not the credentials match; only the body and the
    // cookie differ.
    for (const auto& c : cases) {
        const SimResponse r = Login(sim, c.form);
        EXPECT_EQ(r.status, 200) << c.what;
        EXPECT_EQ(r.body.find(AccountManagement()) != std::string::npos, c.signedIn) << c.what;
        const std::string cookie = r.Header("Set-Cookie");
        if (c.signedIn) {
            // The hex session cookie is scoped to the .market.test domain. That is what lets a jar
            // carry it to the seller host later.
            EXPECT_TRUE(std::regex_match(
                cookie, std::regex("market_session=[0-9a-f]+; Domain=\\.market\\.test; Path=/")))
                << c.what << ": " << cookie;
        } else {
            // Header returns "" when no Set-Cookie line exists, so this checks that a failed login
            // sets no cookie at all.
            EXPECT_EQ(cookie, "") << c.what;
        }
    }
}

TEST(LoginPageTest, RedirectSwitchSendsTheSignedInToAWelcomePage) {
    TempDir dir;
    // Extends the demo catalog and turns on the switch that answers a good login with a redirect.
    MarketSimProcess sim(CatalogArgs(dir, R"({"extends": "demo", "login_redirect": true})"));
    ASSERT_TRUE(sim.ok());
    const std::string form = LoginForm("demo_seller", "demo");

    // Redirects are not followed here, so the 302 itself and its cookie are visible.
    const SimResponse first = Login(sim, form);
    EXPECT_EQ(first.status, 302);
    EXPECT_EQ(first.Header("Location"), "http://login.market.test/member/welcome.htm");
    EXPECT_NE(first.Header("Set-Cookie"), "");

    // The welcome page shows the account only to a client that kept the cookie.
    const SimResponse withCookies = Login(sim, form, dir.path() + "jar.txt", true);
    EXPECT_EQ(withCookies.status, 200);
    EXPECT_NE(withCookies.body.find(AccountManagement()), std::string::npos);
    // Without a jar the cookie from the 302 is dropped, so the welcome page is reached anonymously
    // and lacks the account marker.
    const SimResponse withoutCookies = Login(sim, form, {}, true);
    EXPECT_EQ(withoutCookies.status, 200);
    EXPECT_EQ(withoutCookies.body.find(AccountManagement()), std::string::npos);

    // A failed login is not redirected.
    EXPECT_EQ(Login(sim, LoginForm("demo_seller", "wrong")).status, 200);
}

TEST(OnSaleListTest, ShowsNothingWithoutAValidSession) {
    // With no catalog arguments, the demo catalog is used, as in the later tests that log in as
    // its seller.
    MarketSimProcess sim;
    ASSERT_TRUE(sim.ok());
    const std::string total = Utf8ToGbk("共有");
    // Checks both no cookie at all and a session value the server never issued.
    for (const std::string& cookie : {std::string(), std::string("market_session=forged")}) {
        SimRequest request{.host = "seller.market.test",
                           .pathAndQuery = "/auction/goods/goods_on_sale.htm"};
        if (!cookie.empty()) request.headers.push_back("Cookie: " + cookie);
        const SimResponse r = Fetch(sim, request);
        EXPECT_EQ(r.status, 200);
        // Neither request gets the record-count sentence or any item anchors, though the status is
        // still 200.
        EXPECT_EQ(r.body.find(total), std::string::npos) << cookie;
        EXPECT_TRUE(AnchorLines(r.body).empty()) << cookie;
    }
}

TEST(OnSaleListTest, PagesTheDemoSellersItemsInTheItemLinkForm) {
    TempDir dir;
    MarketSimProcess sim;
    ASSERT_TRUE(sim.ok());
    const std::string jar = dir.path() + "jar.txt";
    // Logging in with a jar stores the session, so every ListPage call below is signed in.
    ASSERT_EQ(Login(sim, LoginForm(Utf8ToGbk("小雨服饰"), "xiaoyu123"), jar).status, 200);

    const std::string count = Utf8ToGbk("共有52条记录");
    // The title attribute may hold anything but a quote or newline, and the link text anything but
    // a newline. This is how the escaped attribute and raw text both fit.
    const std::regex anchor(
        "<A HREF=\"http://item\\.market\\.test/auction/item_detail\\.htm\\?item_num_id=(\\d+)\" "
        "target=\"_blank\" title=\"[^\"\\n]*\">[^\\n]*</A>");
    std::set<std::string> ids;
    const struct {
        std::string query;
        std::size_t anchors;
    } pages[] = {{"", 20}, {"?page=1", 20}, {"?page=2", 20}, {"?page=3", 12}, {"?page=4", 0}};
    std::string firstPage;
    for (const auto& p : pages) {
        const SimResponse r = ListPage(sim, jar, p.query);
        EXPECT_EQ(r.status, 200) << p.query;
        EXPECT_NE(r.body.find(count), std::string::npos) << p.query;
        const auto lines = AnchorLines(r.body);
        EXPECT_EQ(lines.size(), p.anchors) << p.query;
        for (const auto& line : lines) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(line, m, anchor)) << line;
            // Only the explicit pages feed the set, so the 52 ids come from pages 1 to 3: 20 + 20
            // + 12.
            if (p.query != "") ids.insert(m[1]);
        }
        if (p.query.empty()) firstPage = r.body;
        if (p.query == "?page=1") {
            EXPECT_EQ(r.body, firstPage);
        }
    }
    // All ids have 12 digits, so the set's string order is numeric order. Its ends give the first
    // and last item.
    EXPECT_EQ(ids.size(), 52u);
    EXPECT_EQ(*ids.begin(), "520184730001");
    EXPECT_EQ(*ids.rbegin(), "520184730052");

    // The title with quotes: escaped in the attribute, raw in the link text.
    const std::string quoted = Utf8ToGbk("复古\"小香风\"粗花呢短外套女秋冬新款");
    const std::string page3 = ListPage(sim, jar, "?page=3").body;
    // Item 46 is on page 3, the 41st to 52nd items. Its quotes appear as &quot; in the title
    // attribute but raw in the link text.
    EXPECT_NE(page3.find("item_num_id=520184730046\" target=\"_blank\" title=\"" +
                         Utf8ToGbk("复古&quot;小香风&quot;粗花呢短外套女秋冬新款") + "\">" +
                         quoted + "</A>"),
              std::string::npos);
    // The search finds it under that name, sent with its quotes raw.
    EXPECT_NE(Search(sim, "q=" + quoted).body.find("item.htm?id=520184730046\""),
              std::string::npos);
}

TEST(OnSaleListTest, EndlessSwitchRepeatsTheLastPagePastTheEnd) {
    TempDir dir;
    // Two items per page and three items give pages of 2 and 1. The endless switch serves page 2
    // again for any higher page number.
    MarketSimProcess sim(CatalogArgs(dir, R"({"list_page_size": 2, "endless_list_pages": true,
        "sellers": [
          {"name": "three", "password": "pw", "items": [
            {"id": 1000001, "title": "one"}, {"id": 1000002, "title": "two"},
            {"id": 1000003, "title": "three"}]},
          {"name": "none", "password": "pw"}]})"));
    ASSERT_TRUE(sim.ok());
    const std::string jar = dir.path() + "jar.txt";
    // The login result is not checked here. A failed login would show up as missing records below.
    Login(sim, LoginForm("three", "pw"), jar);
    const struct {
        std::string query;
        std::vector<std::string> ids;
    } cases[] = {
        {"?page=1", {"1000001", "1000002"}},
        {"?page=2", {"1000003"}},
        {"?page=3", {"1000003"}},
        {"?page=999999999999", {"1000003"}},
    };
    for (const auto& c : cases) {
        const SimResponse r = ListPage(sim, jar, c.query);
        EXPECT_NE(r.body.find(Utf8ToGbk("共有3条记录")), std::string::npos) << c.query;
        std::vector<std::string> ids;
        for (const auto& line : AnchorLines(r.body)) {
            // 12 is the length of "item_num_id=". Every id in this catalog has 7 digits, so 7
            // bytes after it are the whole id.
            const std::size_t at = line.find("item_num_id=") + 12;
            ids.push_back(line.substr(at, 7));
        }
        EXPECT_EQ(ids, c.ids) << c.query;
    }
    // A seller without items has no last page to repeat.
    const std::string emptyJar = dir.path() + "empty.txt";
    Login(sim, LoginForm("none", "pw"), emptyJar);
    const SimResponse empty = ListPage(sim, emptyJar, "?page=2");
    EXPECT_NE(empty.body.find(Utf8ToGbk("共有0条记录")), std::string::npos);
    EXPECT_TRUE(AnchorLines(empty.body).empty());
}

TEST(OnSaleListTest, EscapesTheTitleAttributeAndKeepsTheLinkTextRawByDefault) {
    TempDir dir;
    const std::string title = Utf8ToGbk("价格<百元>&\"新款");
    const std::string escaped = Utf8ToGbk("价格&lt;百元&gt;&amp;&quot;新款");
    // Item 1 uses the default escaping. Item 2 asks for its title attribute to be left raw.
    const std::string items = R"("items": [{"id": 1, "title": "价格<百元>&\"新款"},
                                           {"id": 2, "title": "价格<百元>&\"新款", "raw_title_attr": true}])";
    // Every character of the attribute as a reference, only the markup of the link text.
    const std::string numericAttr =
        "&#20215;&#26684;&#60;&#30334;&#20803;&#62;&#38;&#34;&#26032;&#27454;";
    const std::string numericText =
        Utf8ToGbk("价格") + "&#60;" + Utf8ToGbk("百元") + "&#62;&#38;&#34;" + Utf8ToGbk("新款");
    // With "false", only item 2 keeps a raw attribute. With "true" and "numeric", both items come
    // out the same, so raw_title_attr has no effect on either of them.
    const struct {
        const char* escapeLinkText;
        std::string first, second;  // expected title="..." and link text of both items
    } cases[] = {
        {"false", "title=\"" + escaped + "\">" + title + "</A>",
         "title=\"" + title + "\">" + title + "</A>"},
        {"true", "title=\"" + escaped + "\">" + escaped + "</A>",
         "title=\"" + escaped + "\">" + escaped + "</A>"},
        {"\"numeric\"", "title=\"" + numericAttr + "\">" + numericText + "</A>",
         "title=\"" + numericAttr + "\">" + numericText + "</A>"},
    };
    for (const auto& c : cases) {
        // Each setting needs its own catalog and process, so each case gets its own directory and
        // jar.
        TempDir catalogDir;
        // The value is pasted into the JSON unquoted. This makes false and true booleans, and the
        // third case a string.
        MarketSimProcess sim(
            CatalogArgs(catalogDir, std::string(R"({"escape_link_text": )") + c.escapeLinkText +
                                        R"(, "sellers": [{"name": "shop", "password": "pw", )" +
                                        items + "}]}"));
        ASSERT_TRUE(sim.ok());
        const std::string jar = catalogDir.path() + "jar.txt";
        Login(sim, LoginForm("shop", "pw"), jar);
        const auto lines = AnchorLines(ListPage(sim, jar).body);
        ASSERT_EQ(lines.size(), 2u) << c.escapeLinkText;
        EXPECT_NE(lines[0].find(c.first), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find(c.second), std::string::npos) << lines[1];
    }
}

TEST(ItemPageTest, ServesEveryKnownItemUnderBothAddressesAnd404Otherwise) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, kShopCatalog));
    ASSERT_TRUE(sim.ok());
    const struct {
        std::string path;
        int status;
        std::string title;  // UTF-8, looked for in the page
    } cases[] = {
        {"/item.htm?id=1000001", 200, "中文"},
        {"/auction/item_detail.htm?item_num_id=1000001", 200, "中文"},
        {"/item.htm?id=1000003", 200, "x &amp; y"},  // shielded items have pages
        {"/item.htm?id=2000001", 200, "two words"},  // filler too
        {"/item.htm?id=999", 404, ""},
        {"/item.htm", 404, ""},
        {"/auction/item_detail.htm?id=1000001", 404, ""},
    };
    // Shielded and filler items get pages too; only unknown ids or a missing parameter give 404.
    for (const auto& c : cases) {
        const SimResponse r = Fetch(sim, {.host = "item.market.test", .pathAndQuery = c.path});
        EXPECT_EQ(r.status, c.status) << c.path;
        // Even the 404 answers carry the GBK content type.
        EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=GBK") << c.path;
        // The 404 cases have no title to look for.
        if (!c.title.empty()) {
            EXPECT_NE(r.body.find(Utf8ToGbk(c.title)), std::string::npos) << c.path;
        }
    }
}

TEST(SearchPageTest, PagesFortyResultsWithTheNextPageMarkerWhileMoreRemain) {
    MarketSimProcess sim;
    ASSERT_TRUE(sim.ok());
    // 45 other shops and the demo pair share this title: 47 results.
    const std::string q = Escape(Utf8ToGbk("纯色基础款圆领短袖T恤女夏季宽松打底衫"));
    const SimResponse first = Search(sim, "q=" + q);
    const SimResponse second = Search(sim, "q=" + q + "&s=40");
    const SimResponse beyond = Search(sim, "q=" + q + "&s=80");
    EXPECT_EQ(Occurrences(first.body, "item.htm?id="), 40u);
    EXPECT_NE(first.body.find(NextPage()), std::string::npos);
    EXPECT_EQ(Occurrences(second.body, "item.htm?id="), 7u);
    EXPECT_EQ(second.body.find(NextPage()), std::string::npos);
    EXPECT_EQ(Occurrences(beyond.body, "item.htm?id="), 0u);
    EXPECT_EQ(beyond.body.find(NextPage()), std::string::npos);
    // Other shops come first; the seller's pair is on the second page.
    EXPECT_NE(first.body.find("item.htm?id=710000000001\""), std::string::npos);
    for (const char* id : {"520184730047", "520184730048", "710000000045"}) {
        EXPECT_EQ(first.body.find(id), std::string::npos) << id;
        EXPECT_NE(second.body.find(std::string("item.htm?id=") + id + "\""), std::string::npos);
    }
}

TEST(SearchPageTest, DecodesTheQueryAndMatchesWholeCharactersOfUnshieldedTitles) {
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, kShopCatalog));
    ASSERT_TRUE(sim.ok());
    // "q=x+%26+y" decodes to "x & y" and matches three filler titles but not the shielded 1000003.
    // A raw '&' followed by text that is not a parameter stays part of the query. A bad s counts
    // as 0. No query lists all five unshielded items.
    const struct {
        const char* what;
        std::string query;
        std::vector<std::string> ids;  // in page order
    } cases[] = {
        {"plus is a space, shielded left out, ranked",
         "q=x+%26+y",
         {"2000003", "2000001", "2000002"}},
        {"raw ampersand stays in the query", "q=x+&+y+two&s=0", {"2000001"}},
        {"raw ampersand without offset", "q=x+&", {"2000003", "2000001", "2000002"}},
        {"escaped GBK", "q=" + Escape(Utf8ToGbk("中文")), {"1000001"}},
        {"raw GBK", "q=" + Utf8ToGbk("中文"), {"1000001"}},
        // The middle bytes of 中文 form another character: not a match.
        {"straddling bytes", "q=" + Escape(Utf8ToGbk("中文").substr(1, 2)), {}},
        {"no query matches all", "", {"2000003", "2000001", "1000001", "1000002", "2000002"}},
        {"offset past the end", "q=x&s=99", {}},
        {"bad offset is zero", "q=two&s=abc", {"2000001"}},
    };
    for (const auto& c : cases) {
        const SimResponse r = Search(sim, c.query);
        EXPECT_EQ(r.status, 200) << c.what;
        std::vector<std::string> ids;
        const std::string key = "item.htm?id=";
        // Stepping by one byte is enough here, because "item.htm?id=" cannot overlap itself. Every
        // id in this catalog has 7 digits.
        for (std::size_t p = r.body.find(key); p != std::string::npos;
             p = r.body.find(key, p + 1)) {
            ids.push_back(r.body.substr(p + key.size(), 7));
        }
        EXPECT_EQ(ids, c.ids) << c.what;
        // No case here reaches 40 results, so none may carry the next-page marker.
        EXPECT_EQ(r.body.find(NextPage()), std::string::npos) << c.what;
    }
}

TEST(ItemStatusTest, ItemsOffTheShelfOrDeletedLeaveTheListAndTheSearchButKeepTheirPages) {
    // 3000002 and 3000003 are off sale. 3000004 has a new title alongside its old one, and 3000005
    // is on sale under an explicit status.
    const std::string catalog = R"({
      "sellers": [{"name": "张三小店", "password": "pw", "items": [
        {"id": 3000001, "title": "状态 在售"},
        {"id": 3000002, "title": "状态 下架", "status": "delisted"},
        {"id": 3000003, "title": "状态 删除", "status": "removed"},
        {"id": 3000004, "title": "状态 旧名", "new_title": "状态 新名"},
        {"id": 3000005, "title": "状态 在售二", "status": "on_sale"}
      ]}]})";
    const std::string delisted = Utf8ToGbk("此宝贝已下架");
    const std::string gone = Utf8ToGbk("您查看的宝贝不存在");
    // An empty string leaves removed_page out of the catalog. The checks below expect that to
    // behave like "404".
    for (const char* removedPage : {"", "404", "200"}) {
        TempDir dir;
        std::string json = catalog;
        // Inserting at index 1 puts the key right after the opening brace, before "sellers".
        if (*removedPage != '\0')
            json.insert(1, std::string("\"removed_page\": \"") + removedPage + "\", ");
        MarketSimProcess sim(CatalogArgs(dir, json));
        ASSERT_TRUE(sim.ok()) << removedPage;
        const std::string jar = dir.path() + "jar.txt";
        ASSERT_EQ(Login(sim, LoginForm(Utf8ToGbk("张三小店"), "pw"), jar).status, 200);

        // The list holds what is on sale, under the title it gave when downloaded.
        const SimResponse list = ListPage(sim, jar);
        EXPECT_NE(list.body.find(Utf8ToGbk("共有3条记录")), std::string::npos);
        const std::vector<std::string> anchors = AnchorLines(list.body);
        ASSERT_EQ(anchors.size(), 3u);
        EXPECT_NE(anchors[0].find("=3000001\""), std::string::npos);
        EXPECT_NE(anchors[1].find(Utf8ToGbk("状态 旧名")), std::string::npos);
        EXPECT_NE(anchors[2].find("=3000005\""), std::string::npos);

        // The search knows only what is on sale, by its title of now.
        const SimResponse search = Search(sim, "q=" + Escape(Utf8ToGbk("状态")));
        EXPECT_EQ(Occurrences(search.body, "item.htm?id="), 3u);
        for (const char* id : {"3000002", "3000003"})
            EXPECT_EQ(search.body.find(id), std::string::npos) << id;
        EXPECT_NE(search.body.find(Utf8ToGbk("状态 新名")), std::string::npos);
        EXPECT_NE(Search(sim, "q=" + Escape(Utf8ToGbk("旧名")))
                      .body.find(Utf8ToGbk("没有找到相关的宝贝")),
                  std::string::npos);

        // The lambda captures sim by reference and fetches one item page by its id.
        const auto page = [&](const char* id) {
            return Fetch(sim, {.host = "item.market.test",
                               .pathAndQuery = std::string("/item.htm?id=") + id});
        };
        const SimResponse onSale = page("3000001");
        EXPECT_EQ(onSale.status, 200);
        EXPECT_EQ(onSale.body.find(delisted), std::string::npos);
        // A delisted item keeps a 200 page that shows its title and the delisted notice.
        const SimResponse off = page("3000002");
        EXPECT_EQ(off.status, 200);
        EXPECT_NE(off.body.find(delisted), std::string::npos);
        EXPECT_NE(off.body.find(Utf8ToGbk("状态 下架")), std::string::npos);
        const SimResponse removed = page("3000003");
        // With "200", the removed item gets a not-found notice that does not name its id.
        // Otherwise it is a plain 404.
        if (std::string(removedPage) == "200") {
            EXPECT_EQ(removed.status, 200);
            EXPECT_NE(removed.body.find(gone), std::string::npos);
            EXPECT_EQ(removed.body.find("3000003"), std::string::npos);
        } else {
            EXPECT_EQ(removed.status, 404) << removedPage;
        }
        // The item page shows only the new title.
        const SimResponse renamed = page("3000004");
        EXPECT_NE(renamed.body.find(Utf8ToGbk("状态 新名")), std::string::npos);
        EXPECT_EQ(renamed.body.find(Utf8ToGbk("状态 旧名")), std::string::npos);
    }
}

TEST(SearchPageTest, ShowsNoMoreThanAHundredPages) {
    // 4,050 results: pages 1 to 100 hold 4,000 of them, the last 50 are out of reach.
    std::string filler;
    // The ids run from 800000000001 to 800000004050 and are written as JSON strings. All items
    // share one title, so every one of them matches.
    for (int i = 1; i <= 4050; ++i)
        filler += (i > 1 ? "," : "") + std::string(R"({"id": ")") +
                  std::to_string(800000000000 + i) + R"(", "title": "深处"})";
    TempDir dir;
    MarketSimProcess sim(CatalogArgs(dir, R"({"filler": [)" + filler + "]}"));
    ASSERT_TRUE(sim.ok());
    const std::string q = "q=" + Escape(Utf8ToGbk("深处"));
    // s=3920 is page 99 (3920 / 40 = 98 pages before it) and s=3960 is page 100, the last one
    // shown.
    const SimResponse ninetyNine = Search(sim, q + "&s=3920");
    const SimResponse hundred = Search(sim, q + "&s=3960");
    const SimResponse beyond = Search(sim, q + "&s=4000");
    EXPECT_NE(ninetyNine.body.find(NextPage()), std::string::npos);
    EXPECT_EQ(Occurrences(hundred.body, "item.htm?id="), 40u);
    // Page 100 holds results 3961 to 4000, and the last of them is id 800000004000. It has no
    // next-page marker although 50 results remain.
    EXPECT_NE(hundred.body.find("id=800000004000\""), std::string::npos);
    EXPECT_EQ(hundred.body.find(NextPage()), std::string::npos);
    EXPECT_EQ(Occurrences(beyond.body, "item.htm?id="), 0u);
    // From s=4000 on, the page reports no results instead of showing the rest.
    EXPECT_NE(beyond.body.find(Utf8ToGbk("没有找到相关的宝贝")), std::string::npos);
}
