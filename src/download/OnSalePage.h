// Cuts the item count and the items out of a seller centre's on-sale list page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "profile/ProfileRecords.h"

namespace sorvane {

class OnSalePage {
public:
    // The patterns, GBK; exposed so that each is known to compile.
    static const std::string& CountSentencePattern();
    static const std::string& NumberPattern();
    static std::string ItemLinkPattern(std::string_view itemHost);
    static const std::string& TitlePattern();
    static const std::string& LinkPattern();
    static const std::string& IdPattern();

    // The total from the count sentence; 0 when the page holds none.
    static int ItemCount(std::string_view page);

    // One record per item anchor, in page order. An anchor whose title attribute or link
    // text is longer than 100 bytes, or that spans two lines, is not an item anchor.
    static std::vector<ItemRecord> Items(std::string_view page, std::string_view itemHost);

    // Title, link and id out of the text of one item anchor.
    static ItemRecord ItemFromAnchor(std::string_view anchor);
};

}  // namespace sorvane
