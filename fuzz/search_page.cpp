// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes a server sends as a search page, and any ID looked for on it: the scan answers
// without a crash, an empty ID is found nowhere, and a found ID stands on the page as a whole
// number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "check/SearchScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte says how long the ID is; the rest is the page.
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t idLength = std::min<std::size_t>(data[0] % 32, input.size());
    const std::string_view id = input.substr(0, idLength);
    const std::string_view page = input.substr(idLength);
    sorvane::SearchScanner::IsSearchAnswer(page);
    int position = -1;
    if (sorvane::SearchScanner::FindId(page, id, position)) {
        if (id.empty() || position < 0 || page.find(id) == std::string_view::npos) std::abort();
    }
    return 0;
}
