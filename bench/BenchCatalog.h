// SPDX-License-Identifier: GPL-3.0-or-later
// The shop the check benchmarks search: items "Bench item 000000"... with IDs from 7000000,
// as a list and as the simulator's catalog of one seller "bench" (password "pw").
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

namespace sorvane::bench {

inline std::string ItemTitle(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Bench item %06d", i);
    return buf;
}

inline std::string ItemId(int i) { return std::to_string(7000000 + i); }

inline std::vector<ItemRecord> Items(int count) {
    std::vector<ItemRecord> items;
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(
            {ItemTitle(i), "http://item.market.test/item.htm?id=" + ItemId(i), ItemId(i)});
    return items;
}

inline std::string CatalogJson(int count) {
    std::string json = R"({"sellers":[{"name":"bench","password":"pw","items":[)";
    for (int i = 0; i < count; ++i) {
        if (i) json += ',';
        json += R"({"id":")" + ItemId(i) + R"(","title":")" + ItemTitle(i) + R"("})";
    }
    json += "]}]}";
    return json;
}

}  // namespace sorvane::bench
