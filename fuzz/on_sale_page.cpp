// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes a server sends as a list page: the count and the items come out without a crash,
// and every item keeps the shape the item list and the profile rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/Gbk.h"
#include "download/OnSalePage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    const int count = sorvane::OnSalePage::ItemCount(page);
    if (count < 0 || count > 9999) std::abort();
    for (const sorvane::ItemRecord& item :
         sorvane::OnSalePage::Items(page, "http://item.market.test")) {
        // A title is of at most the bound (decoding references never lengthens it) and holds
        // no control character.
        if (item.name.size() > static_cast<std::size_t>(sorvane::OnSalePage::kMaxTitleBytes))
            std::abort();
        for (const char c : item.name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
        // Every item has its number: digits, never empty.
        if (item.id.empty() || item.id.find_first_not_of("0123456789") != std::string::npos)
            std::abort();
        if (item.id.size() > 25) std::abort();
    }
    return 0;
}
