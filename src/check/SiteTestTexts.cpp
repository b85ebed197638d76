// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/SiteTestTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {

namespace {

// The value is wrapped in curly quotation marks.
std::string Quoted(const std::string& value) { return "“" + value + "”"; }

// An empty cause leaves the line unchanged. Otherwise the cause is added in full-width
// parentheses, so ("A", "B") gives "A（B）".
std::string WithCause(const std::string& line, const std::string& cause) {
    return cause.empty() ? line : line + "（" + cause + "）";
}

}  // namespace

std::string TextLoginOkMissing(const std::string& value, const std::string& cause) {
    // `value` arrives already in UTF-8, because callers pass the site text through GbkToUtf8.
    return WithCause(
        "login_ok 未找到：登录后的页面中没有登录成功的标志 texts.login_ok " + Quoted(value), cause);
}

std::string TextListCountMissing(const std::string& value, const std::string& cause) {
    return WithCause(
        "list_count 未找到：宝贝列表第1页上没有宝贝总数的句子 texts.list_count " + Quoted(value),
        cause);
}

std::string TextResultLinkMissing(const std::string& title, const std::string& link,
                                  const std::string& cause) {
    // `link` is the exact item address that was searched for, built by the caller from the item
    // host and the id, and is shown as it is.
    return WithCause("result link 未找到：搜索" + Quoted(title) +
                         "的结果中没有这个宝贝的链接（由 hosts.item 和 tls 得出：" + link + "）",
                     cause);
}

std::string TextNoResultsMissing(const std::string& value, const std::string& cause) {
    return WithCause(
        "no_results 未找到：搜索一个没有宝贝用到的词，结果页面中没有无结果的提示 "
        "texts.no_results " +
            Quoted(value),
        cause);
}

std::string TextNextPageMissing(const std::string& value) {
    // This takes no cause, because a failed fetch or a verification request is already reported
    // under result link.
    return "next_page 未找到：搜索结果第1页上既没有这个宝贝，也没有下一页的链接文字 "
           "texts.next_page " +
           Quoted(value);
}

std::string TextItemPageMissing(const std::string& url, const std::string& id) {
    return "item page 未找到：宝贝页面 " + url + " 打不开，或页面上没有宝贝ID " + id +
           "（hosts.item）";
}

std::string TextNoItemToTest(const std::string& shape) {
    return shape + " 无法检查：这个用户没有保存的宝贝，宝贝列表第1页上也没有宝贝";
}

std::string TextPageNotReached(const std::string& url) { return "页面打不开：" + url; }
std::string TextLoginUnreachable() { return "无法连接到登录服务器"; }
std::string TextLoginServerError() { return "登录服务器出错"; }
std::string TextVerificationAsked() { return "网站要求安全验证"; }
std::string TextNotSignedIn() { return "没有登录成功，列表页面看不到"; }
// Only this text converts its argument, because the last URL comes from the fetcher as GBK bytes,
// while the other arguments arrive as UTF-8.
std::string TextAnsweredElsewhere(const std::string& url) {
    return "搜索转到了 " + GbkToUtf8(url) + "，不是站点文件的 hosts.search 和 tls 所说的地址";
}

}  // namespace sorvane
