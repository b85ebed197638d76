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
    // The start tag ends at a quote and '>' after the title attribute, but real pages write
    // quotes raw inside the attribute, so the first such pair need not be the end. The
    // pattern took the first end whose link text is within the bound; when a later one fits
    // too, the one whose attribute says what its link text says is the real end.
    constexpr std::string_view kTitle = " title=\"";
    constexpr std::string_view kEndOfTag = "\">";
    constexpr std::string_view kClose = "</a>";
    constexpr auto kBound = static_cast<std::size_t>(kMaxTitleBytes);
    const std::size_t title = FindNoCase(anchor, kTitle);
    if (title == std::string_view::npos || anchor.size() < kClose.size()) return {};
    const std::size_t value = title + kTitle.size();
    const std::size_t end = anchor.size() - kClose.size();
    std::string_view first;
    bool found = false;
    // Neither byte of the pair can be the second byte of a GBK character: a byte scan is safe.
    for (std::size_t q = anchor.find(kEndOfTag, value);
         q != std::string_view::npos && q + kEndOfTag.size() <= end && q - value <= kBound;
         q = anchor.find(kEndOfTag, q + 1)) {
        const std::size_t start = q + kEndOfTag.size();
        if (end - start > kBound) continue;
        const std::string_view text = anchor.substr(start, end - start);
        if (!found) {
            first = text;
            found = true;
            if (anchor.find(kEndOfTag, start) == std::string_view::npos) break;  // the only one
        }
        if (MarkupEscape::UnescapeText(anchor.substr(value, q - value)) ==
            MarkupEscape::UnescapeText(text))
            return text;
    }
    return first;
}

std::string_view OnSalePage::HrefId(std::string_view anchor) {
    constexpr std::string_view kKey = "item_num_id=";
    const std::size_t key = FindNoCase(anchor, kKey);
    if (key == std::string_view::npos) return {};
    const std::size_t from = key + kKey.size();
    std::size_t to = from;
    while (to < anchor.size() && anchor[to] >= '0' && anchor[to] <= '9') ++to;
    return anchor.substr(from, to - from);
}

std::string OnSalePage::PlainTitle(std::string_view linkText) {
    std::string title = MarkupEscape::UnescapeText(linkText);
    // A control character in a title is no part of the name a seller gave it: it would reach
    // the search query, the profile and a terminal. Neither byte range can be the second byte
    // of a GBK character.
    for (char& c : title) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    return title;
}

ItemRecord OnSalePage::ItemFromAnchor(std::string_view anchor) {
    ItemRecord item;
    item.name = PlainTitle(LinkText(anchor));
    item.link = gbk::ReplaceAll(FirstMatch(LinkPattern(), anchor),
                                "auction/item_detail.htm?item_num_", "item.htm?");
    // The ID is the address's own number, never a number found further on in the anchor.
    item.id = std::string(HrefId(anchor));
    return item;
}

OnSalePage::OnSalePage(std::string_view itemHost) : m_matcher(ItemLinkPattern(itemHost)) {}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page, int* withoutId) {
    return ItemsOf(page, m_matcher, withoutId);
}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page, std::string_view itemHost,
                                          int* withoutId) {
    PatternMatcher matcher(ItemLinkPattern(itemHost));
    return ItemsOf(page, matcher, withoutId);
}

std::vector<ItemRecord> OnSalePage::ItemsOf(std::string_view page, PatternMatcher& matcher,
                                            int* withoutId) {
    std::vector<ItemRecord> items;
    if (withoutId) *withoutId = 0;
    MatchList matches;
    if (!matcher.MatchAll(page, matches)) return items;
    items.reserve(matches.size());
    for (const Match& match : matches) {
        ItemRecord item = ItemFromAnchor(match.text);
        // Without its number an item can be neither checked nor told apart from another.
        if (item.id.empty()) {
            if (withoutId) ++*withoutId;
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace sorvane
