// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a site file against the live site with one account: signs in, reads list page 1,
// searches an item's title and a text that no title holds, and opens the item's page. Each
// shape of the file is reported as found or missing, with what was missed.
#pragma once

#include <string>
#include <vector>

#include "net/FetchTimeouts.h"
#include "profile/ProfileRecords.h"

namespace sorvane {

struct ShapeCheck {
    std::string shape;  // "login_ok", "list_count", "result link", "no_results", ...
    bool found = false;
    std::string line;  // UTF-8: "login_ok found", or what is missing, in Chinese and by key
};

class SiteTest {
public:
    // A search that still offers a next page after this many is not followed further.
    static constexpr int kMaxPages = 20;

    explicit SiteTest(FetchTimeouts timeouts = {}) : m_timeouts(timeouts) {}

    // `name` and `password` GBK. `item` is the account's first stored item; empty: the first
    // item of list page 1 is taken.
    std::vector<ShapeCheck> Run(const std::string& name, const std::string& password,
                                ItemRecord item);

    static bool AllFound(const std::vector<ShapeCheck>& checks);

private:
    FetchTimeouts m_timeouts;
};

}  // namespace sorvane
