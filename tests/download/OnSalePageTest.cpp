// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CodePageConverter.h"
#include "common/Site.h"
#include "download/OnSalePage.h"
#include "match/PatternMatcher.h"

namespace sorvane {
namespace {

constexpr const char* kOrigin = "http://item.market.test";

std::string Anchor(const std::string& id, const std::string& title, const std::string& text) {
    return "<A HREF=\"" + std::string(kOrigin) + "/auction/item_detail.htm?item_num_id=" + id +
           "\" target=\"_blank\" title=\"" + title + "\">" + text + "</A>";
}

TEST(OnSalePageTest, EveryFixedPatternCompiles) {
    for (const std::string& pattern :
         {OnSalePage::CountSentencePattern(Site()), OnSalePage::NumberPattern(),
          OnSalePage::ItemLinkPattern(kOrigin), OnSalePage::TitlePattern(),
          OnSalePage::LinkPattern(kOrigin), OnSalePage::IdPattern()}) {
        PatternMatcher matcher(pattern);
        EXPECT_TRUE(matcher.ok()) << pattern << ": " << matcher.Error();
    }
}

TEST(OnSalePageTest, ItemCount) {
    const std::string gongyou = Utf8ToGbk("共有");
    const std::string tiao = Utf8ToGbk("条记录");
    const struct {
        std::string page;
        int expected;
    } cases[] = {
        {"<p>" + gongyou + "57" + tiao + "</p>\r\n", 57},
        {gongyou + "9999" + tiao, 9999},
        {gongyou + "12345" + tiao, 0},  // five digits are no count sentence
        {"57" + tiao, 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(OnSalePage::ItemCount(c.page), c.expected) << c.page;
}

TEST(OnSalePageTest, ItemFromAnchorCutsTitleLinkAndId) {
    const ItemRecord item = OnSalePage::ItemFromAnchor(Anchor("4711", "attr", "Red cup"), kOrigin);
    EXPECT_EQ(item.name, "Red cup");  // the link text, not the title attribute
    EXPECT_EQ(item.link, "http://item.market.test/item.htm?id=4711");
    EXPECT_EQ(item.id, "4711");
}

TEST(OnSalePageTest, ItemsInPageOrder) {
    const std::string gbkTitle = Utf8ToGbk("红色杯子");
    std::string chars50;
    for (int i = 0; i < 50; ++i) chars50 += Utf8ToGbk("杯");  // 100 bytes
    std::string chars60;
    for (int i = 0; i < 60; ++i) chars60 += Utf8ToGbk("杯");  // 120 bytes: a real title
    std::string chars501;
    for (int i = 0; i < 501; ++i) chars501 += Utf8ToGbk("杯");  // 1002 bytes: no real title

    const std::string lower =
        "<a href=\"http://item.market.test/auction/item_detail.htm?item_num_id=3\" "
        "target=\"_blank\" "
        "title=\"c\">lower</a>";

    const std::string page =
        "<html>\r\n" +
        // Two anchors on one line are two items, in order.
        Anchor("1", "a", "first") + " | " + Anchor("2", "b", gbkTitle) + "\r\n" + lower + "\r\n" +
        Anchor("4", chars60, "long attribute") + "\r\n" +  // long titles are titles too
        Anchor("5", "e", chars60) + "\r\n" + Anchor("6", chars50, chars50) + "\r\n" +
        Anchor("12", chars501, "x") + "\r\n" +  // skipped: over the bound of 1,000 bytes
        Anchor("13", "x", chars501) + "\r\n" +
        // The link text whole, its references decoded.
        Anchor("7", "g", "a > b") + "\r\n" + Anchor("8", "h", "a <b> c") + "\r\n" +
        Anchor("14", "&amp;", "A&amp;B &lt;1&gt; &quot;q&quot; &#20013;&#x6587;") + "\r\n" +
        "<A HREF=\"http://item.market.test/auction/item_detail.htm?item_num_id=9\"\r\n"
        " target=\"_blank\" title=\"i\">split</A>\r\n" +  // spans two lines: skipped
        Anchor("10", "j", "same") +
        Anchor("11", "k", "same") + "\r\n";

    const std::vector<ItemRecord> items = OnSalePage::Items(page, kOrigin);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1", "first"},          {"2", gbkTitle},  {"3", "lower"},
        {"4", "long attribute"}, {"5", chars60},   {"6", chars50},
        {"7", "a > b"},          {"8", "a <b> c"}, {"14", "A&B <1> \"q\" " + Utf8ToGbk("中文")},
        {"10", "same"},          {"11", "same"},
    };
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(items[i].id, expected[i].first) << i;
        EXPECT_EQ(items[i].name, expected[i].second) << i;
        EXPECT_EQ(items[i].link, "http://item.market.test/item.htm?id=" + expected[i].first) << i;
    }
}

// What a page writes around the link text never garbles the title, whatever the title
// attribute holds; the title is one plain line.
TEST(OnSalePageTest, TitleIsTheLinkTextWhateverTheAttributeHolds) {
    const std::string coat = Utf8ToGbk("复古\"小香风\"粗花呢短外套");
    std::string chars499;
    for (int i = 0; i < 499; ++i) chars499 += Utf8ToGbk("杯");  // 998 bytes
    const struct {
        const char* what;
        std::string attribute, text, title;
    } cases[] = {
        {"raw quotes", coat, coat, coat},
        {"raw quote before '>'", "a\">b", "a\">b", "a\">b"},
        {"escaped attribute, raw text", "x&quot;&gt;y", "x\">y", "x\">y"},
        {"raw quotes, long", "\"" + chars499 + "\"", "\"" + chars499 + "\"",
         "\"" + chars499 + "\""},
        {"tab, escape, line feed", "t", "a&#9;b&#27;[31mc&#10;d\te", "a b [31mc d e"},
        {"no character named", "t", "a&#xapos;b&#0;c", "a&#xapos;b&#0;c"},
        {"control references in hex", "t", "&#x1b;&#x7f;&#X0D;", "   "},
    };
    for (const auto& c : cases) {
        const std::vector<ItemRecord> items =
            OnSalePage::Items(Anchor("4711", c.attribute, c.text) + "\r\n", kOrigin);
        ASSERT_EQ(items.size(), 1u) << c.what;
        EXPECT_EQ(items[0].name, c.title) << c.what;
        EXPECT_EQ(items[0].id, "4711") << c.what;
        EXPECT_LE(items[0].name.size(), static_cast<std::size_t>(OnSalePage::kMaxTitleBytes));
    }
}

// An anchor whose address has no item number is counted, not stored: no digit elsewhere in
// it, and no "null", stands in for the number.
TEST(OnSalePageTest, AnchorWithoutAnItemNumberIsCountedNotKept) {
    const std::string page = Anchor("", "t", "no number") + Anchor("", "t", "cup 2020") +
                             Anchor("7", "t", "seven") + "\r\n";
    int withoutId = -1;
    const std::vector<ItemRecord> items = OnSalePage::Items(page, kOrigin, &withoutId);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "7");
    EXPECT_EQ(withoutId, 2);
}

TEST(OnSalePageTest, NoItemsInAnUnrelatedPage) {
    EXPECT_TRUE(OnSalePage::Items("<A HREF=\"http://other.test/x\">x</A>", kOrigin).empty());
    EXPECT_TRUE(OnSalePage::Items("", kOrigin).empty());
}

// Another site: its own count sentence (a digit of its own before the number, a '[' and a
// GBK character whose trail byte is '\\'), and an item host over https with a port.
TEST(OnSalePageTest, FollowsTheSiteFile) {
    Site site;
    site.texts.listCount = Utf8ToGbk("第1页[共{n}件]盶");  // 盶 is B1 5C in GBK
    site.hosts[Site::Index(SiteHost::Item)] = "item2.shop.test:8443";
    site.tls[Site::Index(SiteHost::Item)] = true;
    OnSalePage page(site);

    const std::string sentence = Utf8ToGbk("第1页[共57件]盶");
    int total = -1;
    EXPECT_TRUE(page.ReadCount("<p>" + sentence + "</p>", total));
    EXPECT_EQ(total, 57);
    EXPECT_FALSE(page.ReadCount(Utf8ToGbk("共有57条记录"), total));
    EXPECT_EQ(total, 0);

    const std::string anchor =
        "<A HREF=\"https://item2.shop.test:8443/auction/item_detail.htm?item_num_id=4711\" "
        "target=\"_blank\" title=\"t\">Red cup</A>";
    const std::vector<ItemRecord> items =
        page.Items(anchor + "\r\n" + Anchor("4712", "t", "an http link is another host's"));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "4711");
    EXPECT_EQ(items[0].link, "https://item2.shop.test:8443/item.htm?id=4711");
    EXPECT_EQ(items[0].name, "Red cup");
}

}  // namespace
}  // namespace sorvane
