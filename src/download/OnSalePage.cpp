// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/OnSalePage.h"

#include <charconv>

#include "common/CodePageConverter.h"
#include "common/Gbk.h"
#include "profile/MarkupEscape.h"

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
    // The title and the link text are taken up to their first end (lazily): with a bound as
    // wide as a title can be, a greedy repeat would run on into the next anchor of the line.
    std::string pattern = "<A HREF=\"http://";
    pattern += itemHost;
    pattern +=
        "/auction/item_detail.htm\\?item_num_id=[\\d]{0,25}\" target=\"_blank\" "
        "title=\".{0,1000}?\">.{0,1000}?</A>";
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
    int total = 0;
    ReadCount(page, total);
    return total;
}

bool OnSalePage::ReadCount(std::string_view page, int& total) {
    const std::string sentence = FirstMatch(CountSentencePattern(), page);
    const std::string number = FirstMatch(NumberPattern(), sentence);
    total = 0;
    // "null" reads as 0; at most six digits, so no overflow.
    std::from_chars(number.data(), number.data() + number.size(), total);
    return sentence != "null";
}

namespace {

// Case-insensitive (ASCII) search: the pattern lets the page write its tags in any case.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view OnSalePage::LinkText(std::string_view anchor) {
    // The title attribute's value ends at its first quote (a quote inside it would have to be
    // escaped); the start tag ends right after. The anchor ends with its closing tag.
    constexpr std::string_view kTitle = " title=\"";
    constexpr std::string_view kClose = "</a>";
    const std::size_t title = FindNoCase(anchor, kTitle);
    if (title == std::string_view::npos) return {};
    const std::size_t quote = anchor.find('"', title + kTitle.size());
    if (quote == std::string_view::npos || anchor.size() < kClose.size()) return {};
    const std::size_t start = quote + 2;  // past the quote and the tag's '>'
    const std::size_t end = anchor.size() - kClose.size();
    if (start > end) return {};
    return anchor.substr(start, end - start);
}

ItemRecord OnSalePage::ItemFromAnchor(std::string_view anchor) {
    ItemRecord item;
    item.name = MarkupEscape::UnescapeText(LinkText(anchor));
    item.link = gbk::ReplaceAll(FirstMatch(LinkPattern(), anchor),
                                "auction/item_detail.htm?item_num_", "item.htm?");
    item.id = FirstMatch(IdPattern(), item.link);
    return item;
}

OnSalePage::OnSalePage(std::string_view itemHost) : m_matcher(ItemLinkPattern(itemHost)) {}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page) {
    return ItemsOf(page, m_matcher);
}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page, std::string_view itemHost) {
    PatternMatcher matcher(ItemLinkPattern(itemHost));
    return ItemsOf(page, matcher);
}

std::vector<ItemRecord> OnSalePage::ItemsOf(std::string_view page, PatternMatcher& matcher) {
    std::vector<ItemRecord> items;
    MatchList matches;
    if (!matcher.MatchAll(page, matches)) return items;
    items.reserve(matches.size());
    for (const Match& match : matches) items.push_back(ItemFromAnchor(match.text));
    return items;
}

}  // namespace sorvane
