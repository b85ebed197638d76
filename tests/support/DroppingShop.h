// SPDX-License-Identifier: GPL-3.0-or-later
// The catalog of a shop whose second day gives a message: for the tests of what a run sends.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace sorvane::test {

// shop01 (password pw). 甲款 (8830001) first in its search throughout; 乙款 (8830002) first,
// then behind 45 others; 丙款 (8830003) on sale, then off the shelf (and so gone from the
// downloaded list); 己款 (8830006) listed, then shielded. `stage` 1 or 2.
inline std::string DroppingShop(int stage) {
    using nlohmann::json;
    json filler = json::array();
    for (int i = 0; i < 45; ++i)
        filler.push_back({{"id", std::to_string(990000002000 + i)}, {"title", "乙款 别家"}});
    const auto item = [](const char* id, const char* title) {
        return json{{"id", id}, {"title", title}, {"rank", -1}};
    };
    json items = json::array({item("8830001", "甲款"), item("8830002", "乙款"),
                              item("8830003", "丙款"), item("8830006", "己款")});
    if (stage == 2) {
        items[1]["rank"] = 1;
        items[2]["status"] = "delisted";
        items[3]["shielded"] = true;
    }
    return json{
        {"sellers", json::array({{{"name", "shop01"}, {"password", "pw"}, {"items", items}}})},
        {"filler", filler}}
        .dump();
}

}  // namespace sorvane::test
