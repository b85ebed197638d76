// SPDX-License-Identifier: GPL-3.0-or-later
// A small libcurl client for driving market-sim in its two request forms.
#pragma once

#include <string>
#include <vector>

#include "support/MarketSimProcess.h"

namespace sorvane::test {

struct SimRequest {
    std::string host;  // e.g. "s.market.test"
    std::string pathAndQuery;
    bool proxyForm = true;  // false: GET /path with a Host header
    std::string postBody;   // non-empty: POST
    std::vector<std::string> headers;
    std::string cookieJar;  // a file: cookies are kept across requests through it
    bool followRedirects = false;
    long timeoutMs = 10000;
};

struct SimResponse {
    bool transferOk = false;  // no transport error (a timeout is one)
    long status = 0;
    std::string headers;  // raw, CR LF separated
    std::string body;
    std::string Header(const std::string& name) const;  // first value, "" if absent
};

SimResponse Fetch(const MarketSimProcess& sim, const SimRequest& request);

// Count of non-overlapping occurrences.
std::size_t Occurrences(const std::string& text, const std::string& needle);

}  // namespace sorvane::test
