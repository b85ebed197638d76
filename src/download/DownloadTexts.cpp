// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/DownloadTexts.h"

#include <cstring>

#include "common/ActiveSite.h"
#include "common/CodePageConverter.h"
#include "common/SiteFileTexts.h"

namespace sorvane {

namespace {

// `before` + number + `after`, the pieces converted once each.
std::string Around(const std::string& before, long long n, const std::string& after) {
    // Only the number is formatted per call. Its ASCII digits are the same bytes in GBK, so
    // Around(a, 5, b) is a + "5" + b with no conversion.
    return before + std::to_string(n) + after;
}

}  // namespace

std::string TextPreparingLogin(const std::string& name) {
    // A function-local static converts its literal to GBK once, on the first call, and C++ makes
    // that first initialisation thread-safe. The name is appended unconverted, so it must already
    // be GBK for the result to be GBK.
    static const std::string k = Utf8ToGbk("准备登陆用户：");
    return k + name;
}
std::string TextLoginRefused(const std::string& name) {
    static const std::string a = Utf8ToGbk("登陆用户");
    static const std::string b = Utf8ToGbk("失败，请检查帐户信息！");
    return a + name + b;
}
std::string TextLoginUnreachable(const std::string& name) {
    static const std::string a = Utf8ToGbk("登陆用户");
    static const std::string b = Utf8ToGbk("失败，无法连接到服务器，请检查网络后重试！");
    return a + name + b;
}
std::string TextLoginServerError(const std::string& name) {
    static const std::string a = Utf8ToGbk("登陆用户");
    static const std::string b = Utf8ToGbk("失败，服务器出错，请稍后再试！");
    return a + name + b;
}
std::string TextLoginVerification(const std::string& name) {
    static const std::string a = Utf8ToGbk("登陆用户");
    static const std::string b =
        Utf8ToGbk("失败，网站要求安全验证，请先在浏览器中登录一次，稍后再试！");
    return a + name + b;
}
std::string TextLoginTooLarge(const std::string& name) {
    static const std::string a = Utf8ToGbk("登陆用户");
    static const std::string b = Utf8ToGbk("失败，服务器返回的页面过大，请稍后再试！");
    return a + name + b;
}
// Changed takes its text from the active site's file, so ActiveSite::Get() must hold a site.
// SignedIn, Unreachable and Stopped fall through to the unreachable text. RunDownload never passes
// SignedIn or Stopped here.
std::string TextLoginFailed(LoginOutcome outcome, const std::string& name) {
    switch (outcome) {
        case LoginOutcome::Refused:
            return TextLoginRefused(name);
        case LoginOutcome::Verification:
            return TextLoginVerification(name);
        case LoginOutcome::ServerError:
            return TextLoginServerError(name);
        case LoginOutcome::TooLarge:
            return TextLoginTooLarge(name);
        case LoginOutcome::Changed:
            return TextSitePagesChanged(SitePage::Login, *ActiveSite::Get());
        case LoginOutcome::SignedIn:
        case LoginOutcome::Unreachable:
        case LoginOutcome::Stopped:
            break;
    }
    return TextLoginUnreachable(name);
}
std::string TextLoginSucceeded(const std::string& name) {
    static const std::string a = Utf8ToGbk("登陆用户");
    static const std::string b = Utf8ToGbk("成功！");
    return a + name + b;
}
std::string TextPageProgress(int page) {
    static const std::string a = Utf8ToGbk("正在下载第");
    static const std::string b = Utf8ToGbk("页信息...");
    // For example, page 5 gives 正在下载第5页信息...
    return Around(a, page, b);
}
std::string TextPageFailed(int page) {
    static const std::string a = Utf8ToGbk("第");
    static const std::string b = Utf8ToGbk("页下载失败！");
    return Around(a, page, b);
}
std::string TextListUnreadable() {
    static const std::string k = Utf8ToGbk("无法读取宝贝列表，下载已停止，原有宝贝列表保持不变！");
    return k;
}
std::string TextClearFailed() {
    static const std::string k = Utf8ToGbk("无法保存配置文件，下载已停止！");
    return k;
}
std::string TextPagesFailed(int pages) {
    static const std::string a = Utf8ToGbk("有");
    static const std::string b = Utf8ToGbk("页宝贝列表下载失败，宝贝列表可能不完整！");
    return Around(a, pages, b);
}
std::string TextItemsNotRead(int total, int notRead) {
    static const std::string a = Utf8ToGbk("共有");
    static const std::string b = Utf8ToGbk("条记录，有");
    static const std::string c = Utf8ToGbk("个宝贝未能读取！");
    // Two numbers are placed: total 120 with notRead 7 gives 共有120条记录，有7个宝贝未能读取！
    return Around(a, total, b) + std::to_string(notRead) + c;
}
std::string TextItemsUnsaved(int count) {
    static const std::string a = Utf8ToGbk("有");
    static const std::string b = Utf8ToGbk("个宝贝未能保存到配置文件！");
    return Around(a, count, b);
}
std::string TextItemsWithoutId(int count) {
    static const std::string a = Utf8ToGbk("有");
    static const std::string b = Utf8ToGbk("个宝贝没有宝贝编号，无法检测，未保存！");
    return Around(a, count, b);
}
std::string TextProfileLockBusy(const std::string& lockPath) {
    // The path is UTF-8, so the whole sentence is built in UTF-8 and converted on each call
    // instead of from cached GBK pieces.
    return Utf8ToGbk("配置文件正被另一个程序使用（锁文件 " + lockPath +
                     " 一直未释放），不能下载宝贝，请稍后再试！");
}
std::string TextProfileNotWritable(const std::string& path, int error) {
    // error is an errno value turned into text by strerror. The path is the one the writability
    // check blamed.
    return Utf8ToGbk(path + " 不能写入（" + std::strerror(error) +
                     "），配置文件无法保存，不能下载宝贝！");
}
std::string TextItemsStored(int count) {
    static const std::string a = Utf8ToGbk("下载完毕，共保存");
    static const std::string b = Utf8ToGbk("个宝贝。");
    return Around(a, count, b);
}

}  // namespace sorvane
