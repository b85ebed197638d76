// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the request log that market-sim writes with --log FILE.
#pragma once

#include <string>
#include <vector>

namespace sorvane::test {

struct SimRequest {
    std::string method;
    std::string url;
    int status = 0;
    std::string referer;
    std::string cookie;
    std::string userAgent;
    std::string accept;
};

// Every request logged so far, in order; an absent file is an empty log.
std::vector<SimRequest> ReadSimLog(const std::string& path);

}  // namespace sorvane::test
