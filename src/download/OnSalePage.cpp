#include "download/OnSalePage.h"

#include <charconv>

#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "match/PatternMatcher.h"

namespace sorvane {

const std::string& OnSalePage::CountSentencePattern() {
    static const std::string k = Utf8ToGbk("共有[\\d]{1,4}条记录");
    return k;
}

const std::string& OnSalePage::NumberPattern() {
    static const std::string k = "[\\d]{1,6}";
    return k;
}

std::string OnSalePage::ItemLinkPattern(std::string_view itemHost) {
    // The host goes in as pattern text on purpose: its dots match any byte but a line feed.
    std::string pattern = "<A HREF=\"http://";
    pattern += itemHost;
    pattern +=
        "/auction/item_detail.htm\\?item_num_id=[\\d]{0,25}\" target=\"_blank\" "
        "title=\".{0,100}\">.{0,100}</A>";
    return pattern;
}

const std::string& OnSalePage::TitlePattern() {
    static const std::string k = ">.*?<";
    return k;
}

const std::string& OnSalePage::LinkPattern() {
    static const std::string k = "http://.*?[\\d]{1,25}";
    return k;
}

const std::string& OnSalePage::IdPattern() {
    static const std::string k = "[\\d]{1,25}";
    return k;
}

int OnSalePage::ItemCount(std::string_view page) {
    const std::string number =
        FirstMatch(NumberPattern(), FirstMatch(CountSentencePattern(), page));
    int value = 0;
    // "null" reads as 0; at most six digits, so no overflow.
    std::from_chars(number.data(), number.data() + number.size(), value);
    return value;
}

ItemRecord OnSalePage::ItemFromAnchor(std::string_view anchor) {
    ItemRecord item;
    item.name = gbk::RemoveChar(gbk::RemoveChar(FirstMatch(TitlePattern(), anchor), '>'), '<');
    item.link = gbk::ReplaceAll(FirstMatch(LinkPattern(), anchor),
                                "auction/item_detail.htm?item_num_", "item.htm?");
    item.id = FirstMatch(IdPattern(), item.link);
    return item;
}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page, std::string_view itemHost) {
    std::vector<ItemRecord> items;
    PatternMatcher matcher(ItemLinkPattern(itemHost));
    MatchList matches;
    if (!matcher.MatchAll(page, matches)) return items;
    items.reserve(matches.size());
    for (const Match& match : matches) items.push_back(ItemFromAnchor(match.text));
    return items;
}

}  // namespace sorvane
