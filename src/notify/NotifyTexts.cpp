// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/NotifyTexts.h"

#include "common/CodePageConverter.h"
#include "record/Verdict.h"

namespace sorvane {

// Subjects start with the account name and a full-width colon; `count` is printed as given.
std::string TextAlertDroppedSubject(const std::string& account, int count) {
    return account + "：" + std::to_string(count) + "个宝贝掉出搜索";
}

// Run and None have no wording of their own and reach the general line after the switch, as would
// any value outside the listed cases.
std::string TextAlertFailedSubject(const std::string& account, RunFailure failure) {
    switch (failure) {
        case RunFailure::Login:
            return account + "：登录失败，本次未检测";
        case RunFailure::Download:
            return account + "：下载宝贝失败，本次未检测";
        case RunFailure::DownloadIncomplete:
            return account + "：宝贝列表未能全部下载";
        case RunFailure::Search:
            return account + "：搜索网站没有正常回应，检测未完成";
        case RunFailure::SiteChanged:
            return account + "：网站页面与站点文件不符，本次没有检测结果";
        case RunFailure::Run:
        case RunFailure::None:
            break;
    }
    return account + "：检测未能进行";
}

std::string TextAlertExplainedSubject(const std::string& account, int count) {
    return account + "：" + std::to_string(count) + "个宝贝已下架、删除或改了标题";
}

std::string TextAlertSummarySubject(const std::string& account) {
    return account + "：检测完毕，没有宝贝掉出搜索";
}

// Static locals are built once, on first call, and returned by reference for the life of the
// program.
const std::string& TextAlertSampleSubject() {
    static const std::string k = "宝贝屏蔽检测：测试提醒";
    return k;
}

const std::string& TextAlertSampleBody() {
    static const std::string k =
        "这是一条测试提醒。收到它，说明提醒设置无误：以后有宝贝掉出搜索或检测失败时，"
        "提醒会这样送到。\n";
    return k;
}

std::string TextAlertHeading(const std::string& account, const std::string& localTime) {
    return account + " 的检测结果（" + localTime + "）";
}

const std::string& TextAlertDroppedHeading() {
    static const std::string k = "掉出搜索的宝贝：";
    return k;
}

const std::string& TextAlertExplainedHeading() {
    static const std::string k = "不在搜索结果中、原因已查明的宝贝：";
    return k;
}

const std::string& TextAlertDemoted() {
    static const std::string k = "排名下降";
    return k;
}

// A rank of zero or less means not found. Both unknown gives empty text; only `before` unknown
// gives just the current rank; otherwise both, joined by an arrow. Worked: before 3, now 0 gives
// the third-place form, the arrow, then the not-found word.
std::string TextAlertRanks(int before, int now) {
    if (before <= 0 && now <= 0) return {};
    const auto rank = [](int r) { return r > 0 ? "第" + std::to_string(r) + "名" : "未找到"; };
    if (before <= 0) return "排名 " + rank(now);
    return "排名 " + rank(before) + " → " + rank(now);
}

// Spaces around addresses: a chat program's link finder stops at them, not at "，".
std::string TextAlertLink(const std::string& link) { return "链接 " + link; }

std::string TextAlertEvidence(const std::string& path) { return "搜索结果页 " + path; }

std::string TextAlertFailure(const std::string& failure) { return "失败：" + failure; }

// The four base counts always appear; each explained verdict, the demoted count and the unchecked
// (Verdict::None) count are appended only when above zero, so the line names only what happened in
// the run.
std::string TextAlertCounts(const RunReport& r) {
    std::string line = "检测了 " + std::to_string(r.Checked()) + " 个宝贝：状态正常 " +
                       std::to_string(r.Count(Verdict::Normal)) + "，宝贝名称重复 " +
                       std::to_string(r.Count(Verdict::Duplicate)) + "，可能被屏蔽 " +
                       std::to_string(r.Count(Verdict::Shielded)) + "，检测失败 " +
                       std::to_string(r.Count(Verdict::Failed));
    const std::pair<Verdict, const char*> explained[] = {
        {Verdict::TitleChanged, "，标题已修改 "},
        {Verdict::Delisted, "，已下架 "},
        {Verdict::Removed, "，已删除 "},
        {Verdict::BeyondDepth, "，前100页未找到 "}};
    for (const auto& [verdict, label] : explained)
        if (r.Count(verdict) > 0) line += label + std::to_string(r.Count(verdict));
    if (r.Demoted() > 0) line += "，排名下降 " + std::to_string(r.Demoted());
    if (r.Count(Verdict::None) > 0) line += "，未检测 " + std::to_string(r.Count(Verdict::None));
    return line + "。";
}

// Sums the same four verdicts TextAlertCounts lists as explained, so the number equals those
// counts added up.
std::string TextAlertExplainedNotListed(const RunReport& r) {
    const int n = r.Count(Verdict::TitleChanged) + r.Count(Verdict::Delisted) +
                  r.Count(Verdict::Removed) + r.Count(Verdict::BeyondDepth);
    return "另有 " + std::to_string(n) +
           " 个宝贝不在搜索结果中，原因已查明（见上面的计数），不需要处理屏蔽，未逐一列出。";
}

const std::string& TextAlertNothingDropped() {
    static const std::string k = "没有宝贝掉出搜索。";
    return k;
}

// Maps a channel's Name() to its display word; an unknown name passes through unchanged.
std::string TextAlertChannelName(const std::string& channel) {
    if (channel == "mail") return "邮件";
    if (channel == "webhook") return "群机器人";
    if (channel == "desktop") return "桌面通知";
    if (channel == "command") return "报警命令";
    return channel;
}

// An empty target, as the desktop channel gives, drops the colon part.
std::string TextAlertSent(const std::string& channel, const std::string& target) {
    return "提醒已发送（" + TextAlertChannelName(channel) +
           (target.empty() ? std::string() : "：" + target) + "）";
}

// Target handling as in TextAlertSent; zero attempts leaves the try count out, and `answer` is
// appended as is.
std::string TextAlertNotSent(const std::string& channel, const std::string& target, int attempts,
                             const std::string& answer) {
    // A channel the program's end reached before its first attempt was not tried at all.
    return "提醒发送失败（" + TextAlertChannelName(channel) +
           (target.empty() ? std::string() : "：" + target) +
           (attempts > 0 ? "，试了 " + std::to_string(attempts) + " 次" : std::string()) + "）：" +
           answer + "。提醒内容已记入检测历史。";
}

const std::string& TextAlertStopped() {
    static const std::string k = "程序退出，提醒未能发出";
    return k;
}

std::string TextAlertTestResult(bool sent, const std::string& answer) {
    return (sent ? "已送达：" : "未送达：") + answer;
}

const std::string& TextAlertTesting() {
    static const std::string k = "正在发送测试提醒……";
    return k;
}

const std::string& TextAlertNoDesktop() {
    static const std::string k = "本机没有桌面会话总线（D-Bus），无法显示桌面通知。";
    return k;
}

// Texts used in settings errors from here on are converted to GBK; the expected-value phrases
// further down stay as written in the source.
std::string TextNotifyMissingKey(const std::string& path, const std::string& key) {
    return Utf8ToGbk("设置文件 " + path + " 中缺少设置项 \"" + key + "\"。");
}

// The reason is added in parentheses only when non-empty.
std::string TextMailKeyringUnavailable(const std::string& why) {
    return Utf8ToGbk("邮箱密码保存在系统钥匙环中，但现在无法使用钥匙环" +
                     (why.empty() ? std::string() : "（" + why + "）") +
                     "：没有桌面会话时（例如定时检测）钥匙环无法打开，提醒邮件将无法登录邮箱。");
}

// Converted once, on first call, and kept.
std::string TextMailPasswordNotInKeyring() {
    static const std::string k =
        Utf8ToGbk("系统钥匙环中没有邮箱密码，请在提醒设置中重新输入邮箱密码。");
    return k;
}

// Given to Reader::Bad as the `expected` phrase for a refused value.
const std::string& TextNotifyMailUrl() {
    static const std::string k = "以 smtp:// 或 smtps:// 开头、带有服务器名的地址";
    return k;
}

const std::string& TextNotifyAddress() {
    static const std::string k = "邮箱地址";
    return k;
}

const std::string& TextNotifyAddressList() {
    static const std::string k = "由邮箱地址组成的非空数组";
    return k;
}

const std::string& TextNotifyWebUrl() {
    static const std::string k = "以 http:// 或 https:// 开头、带有服务器名的地址";
    return k;
}

const std::string& TextNotifyObject() {
    static const std::string k = "JSON 对象";
    return k;
}

const std::string& TextNotifyObjectList() {
    static const std::string k = "由 JSON 对象组成的数组";
    return k;
}

}  // namespace sorvane
