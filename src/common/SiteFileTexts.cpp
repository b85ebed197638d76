// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SiteFileTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {

// The words stay UTF-8. Only Unreadable, NotJson and CaFileUnreadable use `detail`; every other
// reason ignores it.
std::string TextSiteFileReason(SiteFileReason reason, const std::string& detail) {
    switch (reason) {
        case SiteFileReason::Unreadable:
            return "无法读取：" + detail;
        case SiteFileReason::NotJson:
            return "不是有效的 JSON（" + detail + "）";
        case SiteFileReason::NotAnObject:
            return "必须是一个 JSON 对象";
        case SiteFileReason::UnknownKey:
            // The key lists in these texts match the keys Reader, FindHost and kEntries accept,
            // and must change along with them.
            return "未知的键（可用的键：hosts、tls、ca_file、texts）";
        case SiteFileReason::UnknownHost:
            return "未知的主机（可用的键：login、seller、item、search、browse）";
        case SiteFileReason::UnknownText:
            return "未知的文字（可用的键：login_ok、list_count、no_results、next_page、"
                   "verification、item_delisted、item_removed）";
        case SiteFileReason::NotAString:
            return "必须是一个字符串";
        case SiteFileReason::Empty:
            return "不能为空";
        case SiteFileReason::HostWithScheme:
            return "只写主机名（可带 :端口），不要写 http:// 或 https://，https 由 tls 决定";
        case SiteFileReason::HostWithPath:
            return "只写主机名（可带 :端口），不能带路径";
        case SiteFileReason::BadPort:
            return "端口必须是 1 到 65535 的数字";
        case SiteFileReason::NoHostName:
            return "缺少主机名";
        case SiteFileReason::BadHostName:
            return "主机名只能含字母、数字、“-”、“.”和“_”";
        case SiteFileReason::TlsNotAnArray:
            return "必须是一个数组，列出用 https 访问的主机";
        case SiteFileReason::TlsNotAHost:
            return "不是主机的名称（应为 login、seller、item、search、browse 之一）";
        case SiteFileReason::CaFileNotAPath:
            return "必须是一个 PEM 证书文件的路径";
        case SiteFileReason::CaFileUnreadable:
            return "无法读取 " + detail;
        case SiteFileReason::NotGbk:
            return "含有 GBK 无法表示的字符";
        case SiteFileReason::CountWithoutNumber:
            return "必须含有 {n}，标出数字所在的位置";
        case SiteFileReason::CountWithTwoNumbers:
            return "只能含有一个 {n}";
        case SiteFileReason::CountWithoutText:
            return "除了 {n} 还须有文字";
    }
    // Reached only for a value outside the enum.
    return {};
}

std::string TextSiteFileRefused(const std::string& file, const std::string& key,
                                const std::string& why) {
    // The key and its separator are left out when `key` is empty, as for a file that is not JSON.
    // With a key such as tls[1], the key is followed by "：" and then the reason.
    return "站点文件 " + file + " 有误：" + (key.empty() ? std::string() : key + "：") + why;
}

std::string TextSitePagesChanged(SitePage page, const Site& site) {
    // Any page other than Login or List is named as the search results page.
    const char* what = page == SitePage::Login  ? "登录后的页面"
                       : page == SitePage::List ? "宝贝列表页面"
                                                : "搜索结果页面";
    // Names the site file in use or, when site.path is empty, says the built-in defaults are in
    // use.
    const std::string file =
        site.path.empty() ? std::string("内置的默认值（没有站点文件）") : "站点文件 " + site.path;
    // A download that stops keeps the stored list; a check that stops gives no verdict.
    const char* kept =
        page == SitePage::Search ? "没有给出检测结果" : "下载已停止，原有宝贝列表保持不变";
    // Unlike the rest of this file, the result is GBK: the whole sentence, site.path included, is
    // converted at once.
    return Utf8ToGbk(std::string("网站的页面可能已经改变：") + what + "不符合" + file +
                     "所说的样子，" + kept +
                     "。请运行 sorvane-check --site-test --account "
                     "用户名 对照网站检查站点文件，并按网站现在的样子修改它。");
}

}  // namespace sorvane
