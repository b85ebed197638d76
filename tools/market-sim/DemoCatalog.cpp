// SPDX-License-Identifier: GPL-3.0-or-later
#include "DemoCatalog.h"

#include <nlohmann/json.hpp>
#include <string>

namespace sorvane::sim {

namespace {

using nlohmann::json;

json MakeItem(long long id, const std::string& title, bool shielded = false) {
    json item = {{"id", std::to_string(id)}, {"title", title}};
    if (shielded) item["shielded"] = true;
    return item;
}

// 46 distinct titles of 11 to 17 characters, built from word lists so the catalog stays
// readable and every title differs from every other.
std::string GeneratedTitle(int i) {
    static const char* kSeason[] = {"春季", "夏季", "秋冬", "早春", "初秋", "冬季"};
    static const char* kStyle[] = {"韩版", "复古", "简约", "法式", "百搭", "学院风", "通勤"};
    static const char* kFit[] = {"修身", "宽松", "显瘦", "高腰", "收腰"};
    static const char* kFabric[] = {"纯棉", "雪纺", "针织", "真丝", "羊毛", "亚麻"};
    static const char* kKind[] = {"连衣裙", "衬衫",   "卫衣", "风衣",     "半身裙", "毛衣",
                                  "牛仔裤", "羽绒服", "T恤",  "西装外套", "阔腿裤"};
    std::string title = kSeason[i % 6];
    title += "新款";
    title += kStyle[i % 7];
    title += kFit[i % 5];
    title += kFabric[(i / 2) % 6];
    title += kKind[i % 11];
    title += i % 2 == 0 ? "女装" : "女士上新";
    return title;
}

}  // namespace

json DemoCatalogJson() {
    // The shop with three list pages: 52 items on sale, 20 per page.
    json xiaoyu = json::array();
    long long id = 520184730001;
    for (int i = 0; i < 46; ++i) xiaoyu.push_back(MakeItem(id++, GeneratedTitle(i)));
    // Never listed by the search: the demo's "possibly shielded" rows.
    xiaoyu[7]["shielded"] = true;
    xiaoyu[31]["shielded"] = true;
    // Quotes inside a title: escaped in the title attribute, raw in the link text.
    xiaoyu[45]["title"] = "复古\"小香风\"粗花呢短外套女秋冬新款";
    // Two rows with one name: the demo's duplicate.
    const std::string twin = "纯色基础款圆领短袖T恤女夏季宽松打底衫";
    xiaoyu.push_back(MakeItem(id++, twin));
    xiaoyu.push_back(MakeItem(id++, twin));
    // Markup characters inside titles.
    xiaoyu.push_back(MakeItem(id++, "黑白&灰三色可选休闲运动卫衣套装女"));
    xiaoyu.push_back(MakeItem(id++, "显瘦>显高 高腰阔腿牛仔裤女夏季薄款"));
    xiaoyu.push_back(MakeItem(id++, "价格<百元 复古碎花雪纺连衣裙女中长款"));
    // 56 characters, 112 bytes in GBK: longer than a list-page title may be.
    xiaoyu.push_back(
        MakeItem(id++,
                 "秋冬季新款韩版加厚保暖羊毛呢子大衣女中长款过膝宽松显瘦气质毛呢外套配腰带送围巾"
                 "限时特价包邮当天发货七天无理由退换"));

    json demoShop = json::array();
    long long id2 = 630275810001;
    for (const char* title :
         {"手工编织草帽夏季遮阳沙滩帽", "复古帆布双肩包大容量学生书包", "北欧风陶瓷马克杯带盖勺",
          "纯铜复古台灯卧室床头灯", "加厚珊瑚绒毛毯午睡毯", "原木实木小方凳换鞋凳"}) {
        demoShop.push_back(MakeItem(id2++, title));
    }

    // Other shops' items: one search that needs a second page (the twin title, offered by 45
    // other shops first), and a few near matches.
    json filler = json::array();
    long long id3 = 710000000001;
    for (int i = 0; i < 45; ++i) {
        filler.push_back(MakeItem(id3++, "【同款" + std::to_string(i + 1) + "号店】" + twin));
    }
    for (int i = 0; i < 10; ++i) filler.push_back(MakeItem(id3++, "热卖" + GeneratedTitle(i)));

    return json{
        {"list_page_size", 20},
        {"search_page_size", 40},
        {"sellers", json::array({
                        {{"name", "小雨服饰"}, {"password", "xiaoyu123"}, {"items", xiaoyu}},
                        {{"name", "demo_seller"}, {"password", "demo"}, {"items", demoShop}},
                    })},
        {"filler", filler},
        {"faults", json::array()},
    };
}

}  // namespace sorvane::sim
