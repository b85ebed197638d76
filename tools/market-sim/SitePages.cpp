// SPDX-License-Identifier: GPL-3.0-or-later
#include "SitePages.h"

#include <algorithm>

#include "WebText.h"
#include "common/CodePageConverter.h"

namespace sorvane::sim {

namespace {

// The site's fixed texts, converted to GBK once.
struct Texts {
    // Each text is converted once, when T() first builds the shared instance; later pages only
    // copy the GBK bytes.
    std::string loginTitle = Utf8ToGbk("会员登录");
    std::string loginPrompt = Utf8ToGbk("请输入账户名和密码");
    std::string loginFailed = Utf8ToGbk("您输入的账户名和密码不匹配，请重新输入。");
    std::string welcome = Utf8ToGbk("欢迎回来，");
    std::string sellerCentre = Utf8ToGbk("卖家中心");
    std::string onSaleTitle = Utf8ToGbk("出售中的宝贝");
    std::string pleaseLogIn = Utf8ToGbk("请先登录");
    std::string itemTitle = Utf8ToGbk("宝贝详情");
    std::string itemId = Utf8ToGbk("宝贝编号：");
    std::string searchTitle = Utf8ToGbk("搜索结果");
    std::string notFound = Utf8ToGbk("您访问的页面不存在");
    std::string serverError = Utf8ToGbk("服务器繁忙，请稍后再试");
    std::string moved = Utf8ToGbk("页面已转移");
    std::string verifyPrompt = Utf8ToGbk("亲，请拖动滑块完成验证");
    std::string verifyHint = Utf8ToGbk("请按住滑块，拖动到最右边");
    std::string verifyButton = Utf8ToGbk("提交");
};

// A function-local static, so the conversion runs on first use, and C++ makes that first
// construction happen once even when several threads serve pages at the same time.
const Texts& T() {
    static const Texts texts;
    return texts;
}

// Declares GBK in a meta tag, so a browser decodes the raw GBK bytes of every page correctly;
// pages end with kTail.
std::string Head(const std::string& title) {
    return "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
           "charset=gbk\">\r\n<title>" +
           title + "</title>\r\n</head>\r\n<body>\r\n";
}

const char* kTail = "</body>\r\n</html>\r\n";

// The form posts to the login path on the same host, where Serve sends a POST to LoginPost and any
// other method to LoginForm.
std::string LoginFormHtml() {
    return "<form method=\"post\" action=\"/member/login.jhtml\">\r\n"
           "<input name=\"TPL_username\"> <input name=\"TPL_password\" type=\"password\">\r\n"
           "</form>\r\n";
}

// The value of a number-valued query key; `fallback` when absent or not a number.
long long QueryNumber(const std::string& query, const char* key, long long fallback) {
    // Both a missing key and a value that ParseCount rejects give `fallback`, so "page=-2" or
    // "page=abc" count as absent.
    std::string raw;
    long long n = 0;
    if (FormField(query, key, raw) && ParseCount(raw, n)) return n;
    return fallback;
}

}  // namespace

// Returns false only when the host matches none of the catalog's hosts; a known host with an
// unknown path still gives true with a 404 reply.
bool SitePages::Serve(const SimRequest& req, bool endlessNextPage, Reply& reply) const {
    const Hosts& h = catalog_.hosts();
    // A host that speaks https sends a plain request there, as real sites do.
    const std::pair<const std::string*, SiteHost> named[] = {
        {&h.login, SiteHost::Login},   {&h.seller, SiteHost::Seller}, {&h.item, SiteHost::Item},
        {&h.search, SiteHost::Search}, {&h.browse, SiteHost::Browse},
    };
    // Checked before the host dispatch, so a plain request to a host set for TLS never reaches its
    // pages, whatever the path.
    for (const auto& [host, which] : named) {
        // Skips requests that already came over https, other hosts, and hosts whose site has TLS
        // off.
        if (req.host != *host || req.https || !catalog_.site().Tls(which)) continue;
        reply = Reply{};
        reply.status = 301;
        // Keeps the path and the query, so after the redirect the client asks for the same page on
        // the https origin.
        reply.headers.emplace_back("Location", catalog_.Origin(which) + req.path +
                                                   (req.query.empty() ? "" : "?" + req.query));
        reply.body = StatusPage(301);
        return true;
    }
    // Hosts are compared as whole strings, so the host in the request must equal the catalog's
    // name exactly.
    if (req.host == h.login) {
        if (req.path == "/member/login.jhtml") {
            reply = req.method == "POST" ? LoginPost(req) : LoginForm();
        } else if (req.path == "/member/welcome.htm") {
            reply = Welcome(req);
        } else {
            reply = NotFound();
        }
    } else if (req.host == h.seller) {
        // The list page needs a session; without one OnSaleList shows the login form rather than a
        // 404.
        reply = req.path == "/auction/goods/goods_on_sale.htm" ? OnSaleList(req) : NotFound();
    } else if (req.host == h.item) {
        std::string id;
        // The short address and the detail page are the same item page.
        if ((req.path == "/item.htm" && FormField(req.query, "id", id)) ||
            (req.path == "/auction/item_detail.htm" && FormField(req.query, "item_num_id", id))) {
            reply = ItemPage(id);
        } else {
            reply = NotFound();
        }
    } else if (req.host == h.search) {
        reply = req.path == "/search" ? SearchPage(req, endlessNextPage) : NotFound();
    } else if (req.host == h.browse) {
        // Starts from the 404 reply and overwrites only its status and body, so the headers stay
        // as NotFound set them.
        reply = NotFound();
        if (req.path == "/browse/ad_search.htm") {
            reply.status = 200;
            reply.body = Head(T().searchTitle) + kTail;
        }
    } else {
        return false;
    }
    return true;
}

std::string SitePages::CaptchaPage(const std::string& verification) {
    // Neither a result link nor the no-results sentence, and no digit that could pass for
    // an item ID: a client must not take this page for a search answer.
    const Texts& t = T();
    return Head(verification) + "<div class=\"verify\">\r\n<p>" + t.verifyPrompt +
           "</p>\r\n<form method=\"post\" action=\"/verify.htm\">\r\n"
           "<div class=\"slider\"><span class=\"handle\">&gt;&gt;</span>" +
           t.verifyHint +
           "</div>\r\n<input type=\"hidden\" name=\"token\" value=\"slide\">\r\n"
           "<input type=\"submit\" value=\"" +
           t.verifyButton + "\">\r\n</form>\r\n</div>\r\n" + kTail;
}

// A 404 gets the not-found text, any 5xx the busy text, and every other status, for example 301 or
// 302, the moved text.
std::string SitePages::StatusPage(int status) {
    const std::string& text = status == 404   ? T().notFound
                              : status >= 500 ? T().serverError
                                              : T().moved;
    return Head(std::to_string(status)) + "<p>" + text + "</p>\r\n" + kTail;
}

Reply SitePages::NotFound() {
    Reply r;
    r.status = 404;
    r.body = StatusPage(404);
    return r;
}

std::string SitePages::CookieDomain() const {
    // The parent domain of the login host, so the seller centre sees the cookie too.
    const std::string& host = catalog_.hosts().login;
    // For a login host "a.b.c" the first dot is at index 1, so the cookie domain is ".b.c"; a host
    // with only one dot, such as "b.c", gives an empty string and no Domain attribute.
    const std::size_t dot = host.find('.');
    if (dot == std::string::npos || host.find('.', dot + 1) == std::string::npos) return {};
    return host.substr(dot);
}

Reply SitePages::LoginPost(const SimRequest& req) const {
    // The product sends GBK bytes raw and may %XX-escape a few characters; '+' is literal.
    std::string name, password;
    // A missing field leaves its string empty; the empty name then goes to FindSeller like any
    // other name.
    FormField(req.body, "TPL_username", name);
    FormField(req.body, "TPL_password", password);
    name = PercentDecode(name, /*plusIsSpace=*/false);
    password = PercentDecode(password, /*plusIsSpace=*/false);

    Reply r;
    // A negative result means no seller matched, and the reply is the login page with the error
    // line, still with status 200.
    const int seller = catalog_.FindSeller(name, password);
    if (seller < 0) {
        r.body = Head(T().loginTitle) + "<p class=\"error\">" + T().loginFailed + "</p>\r\n" +
                 LoginFormHtml() + kTail;
        return r;
    }
    // The session keeps both the seller's index and name, so SessionSeller can check both against
    // the catalog later.
    std::string cookie =
        std::string(SessionStore::kCookieName) + "=" +
        sessions_.Open({seller, catalog_.sellers()[static_cast<std::size_t>(seller)].name});
    if (const std::string domain = CookieDomain(); !domain.empty()) {
        cookie += "; Domain=" + domain;
    }
    cookie += "; Path=/";
    r.headers.emplace_back("Set-Cookie", cookie);
    // With a redirect, the body is only a status page; the welcome page appears when the client
    // follows Location and sends back the cookie.
    if (catalog_.loginRedirect()) {
        r.status = 302;
        r.headers.emplace_back("Location",
                               catalog_.Origin(SiteHost::Login) + "/member/welcome.htm");
        r.body = StatusPage(302);
        return r;
    }
    // Without a redirect, the signed-in page comes in the same reply as Set-Cookie.
    r.body = SignedInPage(name);
    return r;
}

Reply SitePages::LoginForm() const {
    Reply r;
    r.body = Head(T().loginTitle) + "<p>" + T().loginPrompt + "</p>\r\n" + LoginFormHtml() + kTail;
    return r;
}

Reply SitePages::Welcome(const SimRequest& req) const {
    // Reached by the login's redirect: only a request that carries the new cookie sees the
    // signed-in page.
    const int seller = SessionSeller(req);
    // A missing or unknown session gets the plain login form, with no error line.
    if (seller < 0) return LoginForm();
    Reply r;
    r.body = SignedInPage(catalog_.sellers()[static_cast<std::size_t>(seller)].name);
    return r;
}

std::string SitePages::SignedInPage(const std::string& name) const {
    return Head(T().sellerCentre) + "<p>" + T().welcome + HtmlEscape(name) + "</p>\r\n" +
           "<a href=\"" + catalog_.Origin(SiteHost::Seller) +
           "/auction/goods/goods_on_sale.htm\">" + catalog_.site().texts.loginOk + "</a>\r\n" +
           kTail;
}

// Page math: with 25 items and page size 10, page 3 lists items 20 to 24; with endless pages on,
// page 7 becomes the last page, 3, so that page is sent again.
Reply SitePages::OnSaleList(const SimRequest& req) const {
    Reply r;
    const int sellerIndex = SessionSeller(req);
    if (sellerIndex < 0) {
        r.body =
            Head(T().onSaleTitle) + "<p>" + T().pleaseLogIn + "</p>\r\n" + LoginFormHtml() + kTail;
        return r;
    }
    const Seller& seller = catalog_.sellers()[static_cast<std::size_t>(sellerIndex)];
    // Items taken off the shelf or deleted are neither listed nor counted.
    const std::size_t count = seller.onSale.size();
    const std::size_t size = static_cast<std::size_t>(catalog_.listPageSize());
    long long page = QueryNumber(req.query, "page", 1);
    if (page < 1) page = 1;
    if (catalog_.endlessListPages() && count > 0) {
        // A site that always offers one more page: past the end, the last page again.
        const auto lastPage = static_cast<long long>((count + size - 1) / size);
        page = std::min(page, lastPage);
    }
    // Pages past the end list nothing; guard the multiplication against absurd numbers.
    const std::size_t first = static_cast<unsigned long long>(page - 1) >= count
                                  ? count
                                  : std::min(count, static_cast<std::size_t>(page - 1) * size);
    // `last` never passes `count`, so the loop below stays inside `seller.onSale`.
    const std::size_t last = std::min(count, first + size);

    const std::string itemOrigin = catalog_.Origin(SiteHost::Item);
    std::string body = Head(T().onSaleTitle);
    const Site& site = catalog_.site();
    body += "<div class=\"summary\">" + std::string(site.ListCountPrefix()) +
            std::to_string(count) + std::string(site.ListCountSuffix()) + "</div>\r\n";
    // Reserves about 256 bytes for each link, so appending the rows does not reallocate the body
    // over and over.
    body.reserve(body.size() + (last - first) * 256);
    const LinkTextEscape escape = catalog_.linkTextEscape();
    for (std::size_t i = first; i < last; ++i) {
        const Item& item = catalog_.items()[seller.onSale[i]];
        std::string attr, text;
        // Raw writes the title bytes unchanged (in the attribute too when rawTitleAttr is set),
        // Named uses named entities in both places, and Numeric writes the attribute as a decimal
        // reference for every non-ASCII character, but the link text only for markup characters.
        switch (escape) {
            case LinkTextEscape::Raw:
                attr = item.rawTitleAttr ? item.title : HtmlEscape(item.title);
                text = item.title;
                break;
            case LinkTextEscape::Named:
                attr = text = HtmlEscape(item.title);
                break;
            case LinkTextEscape::Numeric:
                attr = NumericEscape(item.title, /*everyNonAscii=*/true);
                text = NumericEscape(item.title, /*everyNonAscii=*/false);
                break;
        }
        // With blankListId set, the link ends in "item_num_id=" with no ID, while the title is
        // still shown.
        const std::string& listId = item.blankListId ? std::string() : item.id;
        body += "<A HREF=\"" + itemOrigin + "/auction/item_detail.htm?item_num_id=" + listId +
                "\" target=\"_blank\" title=\"" + attr + "\">" + text + "</A>\r\n";
    }
    body += kTail;
    r.body = std::move(body);
    return r;
}

// The seller must still exist in the catalog under the same name and index; otherwise the result
// is -1, as for no cookie.
int SitePages::SessionSeller(const SimRequest& req) const {
    Session session;
    if (!sessions_.Find(req.cookie, session)) return -1;
    return catalog_.FindSellerByName(session.name, session.seller);
}

// An unknown ID gives 404; a removed item gives either 404 or a page with the removed text, as the
// catalog sets; a delisted item still shows its title, with a note added.
Reply SitePages::ItemPage(const std::string& id) const {
    const Item* item = catalog_.FindItem(id);
    if (item == nullptr) return NotFound();
    Reply r;
    if (item->status == ItemStatus::Removed) {
        if (catalog_.removedPage404()) return NotFound();
        r.body =
            Head(T().itemTitle) + "<p>" + catalog_.site().texts.itemRemoved + "</p>\r\n" + kTail;
        return r;
    }
    const std::string title = HtmlEscape(item->CurrentTitle());
    r.body = Head(title) + "<h1>" + title + "</h1>\r\n";
    if (item->status == ItemStatus::Delisted)
        r.body += "<p>" + catalog_.site().texts.itemDelisted + "</p>\r\n";
    r.body += "<p>" + T().itemId + item->id + "</p>\r\n" + kTail;
    return r;
}

Reply SitePages::SearchPage(const SimRequest& req, bool endlessNextPage) const {
    // A raw '&' in a name reaches us unescaped: q runs up to the last "&s=", not the next '&'.
    const std::string& query = req.query;
    // The q value starts right after "q=" at the front of the query, or after the first "&q=";
    // with neither, `qStart` stays npos and the search text is empty.
    std::size_t qStart = std::string::npos;
    if (query.rfind("q=", 0) == 0) {
        qStart = 2;
    } else if (const std::size_t p = query.find("&q="); p != std::string::npos) {
        qStart = p + 3;
    }
    std::string rawQ;
    long long offset = 0;
    // Example: "q=a&b&s=20" has its last "&s=" at index 5, so `rawQ` is "a&b" and the offset is
    // 20.
    const std::size_t sKey = query.rfind("&s=");
    if (qStart != std::string::npos) {
        const std::size_t qEnd = sKey != std::string::npos && sKey >= qStart ? sKey : query.size();
        rawQ = query.substr(qStart, qEnd - qStart);
    }
    // An "&s=" that lies before q, or a query with no q, falls back to FormField: "s=10&q=x" has
    // no "&s=", so QueryNumber reads s as 10.
    if (sKey != std::string::npos && (qStart == std::string::npos || sKey >= qStart)) {
        std::string raw = query.substr(sKey + 3);
        raw = raw.substr(0, raw.find('&'));
        // An offset that is not a plain count counts as 0, so the search starts at its first
        // result.
        if (!ParseCount(raw, offset)) offset = 0;
    } else {
        offset = QueryNumber(query, "s", 0);
    }
    // Search text is decoded with '+' as a space, unlike the login fields, which keep '+' literal.
    const std::string q = PercentDecode(rawQ, /*plusIsSpace=*/true);

    const std::vector<std::size_t> hits = catalog_.Search(q);
    const std::size_t size = static_cast<std::size_t>(catalog_.searchPageSize());
    // Results past the last page that the site shows are out of reach, as on a real site.
    const std::size_t shown = std::min(hits.size(), Catalog::kSearchPageCap * size);
    // An offset at or past `shown` gives `from == to`, so the page says there are no results
    // instead of listing any.
    const std::size_t from = std::min(shown, static_cast<std::size_t>(offset));
    const std::size_t to = std::min(shown, from + size);

    std::string body = Head(T().searchTitle);
    body.reserve(body.size() + (to - from) * 200);
    const SiteTexts& texts = catalog_.site().texts;
    if (from == to) body += "<p>" + texts.noResults + "</p>\r\n";
    const std::string itemOrigin = catalog_.Origin(SiteHost::Item);
    for (std::size_t i = from; i < to; ++i) {
        const Item& item = catalog_.items()[hits[i]];
        body += "<div class=\"item\"><a href=\"" + itemOrigin + "/item.htm?id=" + item.id +
                "\" target=\"_blank\">" + HtmlEscape(item.CurrentTitle()) + "</a></div>\r\n";
    }
    // With `endlessNextPage`, even an empty page past the end links onward, and each step adds one
    // page size to the offset.
    if (endlessNextPage || to < shown) {
        // The separator is written as "&amp;" because it sits in an HTML attribute; a client that
        // unescapes the href gets "&s=".
        body += "<a class=\"next\" href=\"/search?q=" + PercentEncode(q) +
                "&amp;s=" + std::to_string(static_cast<unsigned long long>(offset) + size) + "\">" +
                texts.nextPage + "</a>\r\n";
    }
    body += kTail;
    Reply r;
    r.body = std::move(body);
    return r;
}

}  // namespace sorvane::sim
