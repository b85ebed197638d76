// SPDX-License-Identifier: GPL-3.0-or-later
// Cuts the item count and the items out of a seller centre's on-sale list page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "match/PatternMatcher.h"
#include "profile/ProfileRecords.h"

namespace sorvane {

struct Site;

class OnSalePage {
public:
    // Titles longer than this are no titles a site would write; the pattern stops there.
    static constexpr int kMaxTitleBytes = 1000;

    // Compiles the item-link pattern once, for every page of a download.
    explicit OnSalePage(const Site& site);
    // One record per item anchor of `page`, in page order; anchors without an item number are
    // left out and counted in `withoutId`.
    std::vector<ItemRecord> Items(std::string_view page, int* withoutId = nullptr);
    // The total from the site's count sentence, and whether the page shows it at all.
    bool ReadCount(std::string_view page, int& total) const;

    // The patterns, GBK; exposed so that each is known to compile. `itemOrigin` is the item
    // host with its scheme, "http://item.example.com".
    static std::string CountSentencePattern(const Site& site);
    static const std::string& NumberPattern();
    static std::string ItemLinkPattern(std::string_view itemOrigin);
    static const std::string& TitlePattern();
    static std::string LinkPattern(std::string_view itemOrigin);
    static const std::string& IdPattern();

    // The total from the count sentence of the active site; 0 when the page holds none.
    static int ItemCount(std::string_view page);
    // The same, and whether the page shows its count sentence at all (a list of nothing
    // says 0), from one scan of the page.
    static bool ReadCount(std::string_view page, const Site& site, int& total);

    // One record per item anchor, in page order. An anchor whose title attribute or link
    // text is longer than kMaxTitleBytes, or that spans two lines, is not an item anchor.
    static std::vector<ItemRecord> Items(std::string_view page, std::string_view itemOrigin,
                                         int* withoutId = nullptr);

    // Title, link and id out of the text of one item anchor. The title is the link text
    // whole, from the end of the start tag to the closing tag, its character references
    // decoded and its control characters made spaces; the id is the address's number (empty
    // when it has none).
    static ItemRecord ItemFromAnchor(std::string_view anchor, std::string_view itemOrigin);
    // The link text of one item anchor, as written (references not decoded), whatever quotes
    // the title attribute holds.
    static std::string_view LinkText(std::string_view anchor);
    // The digits after the address's item_num_id=.
    static std::string_view HrefId(std::string_view anchor);
    // A link text as a title: references decoded, every control character a space.
    static std::string PlainTitle(std::string_view linkText);

private:
    static std::vector<ItemRecord> ItemsOf(std::string_view page, PatternMatcher& matcher,
                                           std::string_view itemOrigin, int* withoutId);

    std::string m_itemOrigin;
    std::string m_countPattern;
    std::size_t m_countPrefix = 0;  // bytes of the count sentence before its number
    std::size_t m_countSuffix = 0;  // and after it
    PatternMatcher m_matcher;
};

}  // namespace sorvane
