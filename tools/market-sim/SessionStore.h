// SPDX-License-Identifier: GPL-3.0-or-later
// Login sessions: the cookie value handed out by a successful login, mapped to its seller.
// A session keeps the seller's name as well as its index, so it outlives a catalog reload
// that moves the seller.
#pragma once

#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvane::sim {

struct Session {
    int seller = -1;   // index in the catalog that opened the session
    std::string name;  // GBK
};

class SessionStore {
public:
    static constexpr const char* kCookieName = "market_session";

    // A fresh token for the seller.
    std::string Open(const Session& session);
    // The session named in a Cookie header; false when there is none.
    bool Find(std::string_view cookieHeader, Session& session) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Session> sessions_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace sorvane::sim
