// SPDX-License-Identifier: GPL-3.0-or-later
#include "download/OnSalePage.h"

#include <algorithm>
#include <charconv>

#include "common/ActiveSite.h"
#include "common/Gbk.h"
#include "profile/MarkupEscape.h"

namespace sorvane {

namespace {

// A site's text as pattern text that matches it literally. Every byte but a letter or a
// digit goes in as \xHH: a GBK trail byte may be '[' or '\\' and must not act as one.
std::string LiteralPattern(std::string_view text) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string pattern;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            pattern += ch;
        } else {
            pattern += "\\x";
            pattern += kHex[c >> 4];
            pattern += kHex[c & 0x0F];
        }
    }
    return pattern;
}

}  // namespace

std::string OnSalePage::CountSentencePattern(const Site& site) {
    return LiteralPattern(site.ListCountPrefix()) + "[\\d]{1,4}" +
           LiteralPattern(site.ListCountSuffix());
}

const std::string& OnSalePage::NumberPattern() {
    static const std::string k = "[\\d]{1,6}";
    return k;
}

std::string OnSalePage::ItemLinkPattern(std::string_view itemOrigin) {
    // The host goes in as pattern text on purpose: its dots match any byte but a line feed.
    // The title and the link text are taken up to their first end (lazily): with a bound as
    // wide as a title can be, a greedy repeat would run on into the next anchor of the line.
    std::string pattern = "<A HREF=\"";
    pattern += itemOrigin;
    pattern +=
        "/auction/item_detail.htm\\?item_num_id=[\\d]{0,25}\" target=\"_blank\" "
        "title=\".{0,1000}?\">.{0,1000}?</A>";
    return pattern;
}

const std::string& OnSalePage::TitlePattern() {
    static const std::string k = ">.*?<";
    return k;
}

std::string OnSalePage::LinkPattern(std::string_view itemOrigin) {
    // From the host's end on: a port or a digit in the host is no item number.
    return std::string(itemOrigin) + "/.*?[\\d]{1,25}";
}

const std::string& OnSalePage::IdPattern() {
    static const std::string k = "[\\d]{1,25}";
    return k;
}

int OnSalePage::ItemCount(std::string_view page) {
    int total = 0;
    ReadCount(page, *ActiveSite::Get(), total);
    return total;
}

bool OnSalePage::ReadCount(std::string_view page, const Site& site, int& total) {
    return OnSalePage(site).ReadCount(page, total);
}

bool OnSalePage::ReadCount(std::string_view page, int& total) const {
    const std::string sentence = FirstMatch(m_countPattern, page);
    total = 0;
    if (sentence == "null" || sentence.size() < m_countPrefix + m_countSuffix) return false;
    // The number stands where the site's sentence has "{n}": a digit of the sentence's own
    // text is no part of it. At most four digits, so no overflow.
    const std::string_view number = std::string_view(sentence).substr(
        m_countPrefix, sentence.size() - m_countPrefix - m_countSuffix);
    std::from_chars(number.data(), number.data() + number.size(), total);
    return true;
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

ItemRecord OnSalePage::ItemFromAnchor(std::string_view anchor, std::string_view itemOrigin) {
    ItemRecord item;
    item.name = PlainTitle(LinkText(anchor));
    item.link = gbk::ReplaceAll(FirstMatch(LinkPattern(itemOrigin), anchor),
                                "auction/item_detail.htm?item_num_", "item.htm?");
    // The ID is the address's own number, never a number found further on in the anchor.
    item.id = std::string(HrefId(anchor));
    return item;
}

OnSalePage::OnSalePage(const Site& site)
    : m_itemOrigin(site.Origin(SiteHost::Item)),
      m_countPattern(CountSentencePattern(site)),
      m_countPrefix(site.ListCountPrefix().size()),
      m_countSuffix(site.ListCountSuffix().size()),
      m_matcher(ItemLinkPattern(m_itemOrigin)) {}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page, int* withoutId) {
    return ItemsOf(page, m_matcher, m_itemOrigin, withoutId);
}

std::vector<ItemRecord> OnSalePage::Items(std::string_view page, std::string_view itemOrigin,
                                          int* withoutId) {
    PatternMatcher matcher(ItemLinkPattern(itemOrigin));
    return ItemsOf(page, matcher, itemOrigin, withoutId);
}

std::vector<ItemRecord> OnSalePage::ItemsOf(std::string_view page, PatternMatcher& matcher,
                                            std::string_view itemOrigin, int* withoutId) {
    std::vector<ItemRecord> items;
    if (withoutId) *withoutId = 0;
    MatchList matches;
    if (!matcher.MatchAll(page, matches)) return items;
    items.reserve(matches.size());
    for (const Match& match : matches) {
        ItemRecord item = ItemFromAnchor(match.text, itemOrigin);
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
