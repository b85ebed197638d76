// SPDX-License-Identifier: GPL-3.0-or-later
// One request as the site sees it, and the answer it gives, free of the HTTP library.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::sim {

struct SimRequest {
    std::string method;
    bool https = false;  // came through the tunnel to a tls host
    std::string host;    // lower case, without port
    std::string path;    // raw, without the query
    std::string query;   // raw, without '?'
    std::string cookie;
    std::string body;
};

struct Reply {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
    std::string body;                                          // GBK
    // Delivery shaped by a fault: filler bytes sent before the body, a pause after
    // `stallAfterBytes` bytes of the whole (filler and body), and a drip of one byte per
    // `dripSeconds` after `dripAfterBytes`.
    std::size_t paddingBytes = 0;
    long long stallAfterBytes = -1;
    double stallSeconds = 0;
    long long dripAfterBytes = 0;
    double dripSeconds = 0;
};

}  // namespace sorvane::sim
