// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SiteFileTexts.h"

#include "common/CodePageConverter.h"

namespace sorvane {

std::string TextSitePagesChanged(SitePage page, const Site& site) {
    const char* what = page == SitePage::Login  ? "登录后的页面"
                       : page == SitePage::List ? "宝贝列表页面"
                                                : "搜索结果页面";
    const std::string file =
        site.path.empty() ? std::string("内置的默认值（没有站点文件）") : "站点文件 " + site.path;
    return Utf8ToGbk(std::string("网站的页面可能已经改变：") + what + "不符合" + file +
                     "所说的样子，没有给出检测结果。请运行 sorvane-check --site-test --account "
                     "用户名 对照网站检查站点文件，并按网站现在的样子修改它。");
}

}  // namespace sorvane
