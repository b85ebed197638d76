// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/Site.h"

#include "common/CodePageConverter.h"
#include "common/Gbk.h"

namespace sorvane {

namespace {

// Marks the place in texts.listCount where the count stands.
constexpr std::string_view kNumber = "{n}";

}  // namespace

// Built-in values: the hosts are in SiteHost order, and tls stays all false from its initialiser,
// so every host is http. The texts are converted from UTF-8 to GBK, the same form the site file's
// texts take.
Site::Site()
    : hosts{"login.market.test", "seller.market.test", "item.market.test", "s.market.test",
            "browse.market.test"} {
    texts.loginOk = Utf8ToGbk("账号管理");
    texts.listCount = Utf8ToGbk("共有{n}条记录");
    texts.noResults = Utf8ToGbk("没有找到相关的宝贝");
    texts.nextPage = Utf8ToGbk("下一页");
    texts.verification = Utf8ToGbk("安全验证");
    texts.itemDelisted = Utf8ToGbk("此宝贝已下架");
    texts.itemRemoved = Utf8ToGbk("您查看的宝贝不存在");
}

std::string Site::Origin(SiteHost h) const { return std::string(Scheme(h)) + "://" + Host(h); }

const char* Site::HostKey(SiteHost h) {
    switch (h) {
        case SiteHost::Login:
            return "login";
        case SiteHost::Seller:
            return "seller";
        case SiteHost::Item:
            return "item";
        case SiteHost::Search:
            return "search";
        case SiteHost::Browse:
            return "browse";
    }
    // Reached only for a value outside the enum's five.
    return "";
}

std::string_view Site::ListCountPrefix() const {
    const std::string_view text = texts.listCount;
    // For "共有{n}条记录" the prefix is "共有" and the suffix "条记录", both as GBK bytes. With no {n}
    // found, substr(0, npos) gives the whole sentence as the prefix.
    return text.substr(0, gbk::Find(text, kNumber));
}

std::string_view Site::ListCountSuffix() const {
    const std::string_view text = texts.listCount;
    const std::size_t at = gbk::Find(text, kNumber);
    // at + kNumber.size() steps past the placeholder itself. With no {n}, the suffix is empty.
    return at == std::string_view::npos ? std::string_view() : text.substr(at + kNumber.size());
}

}  // namespace sorvane
