// Login sessions: the cookie value handed out by a successful login, mapped to its seller.
#pragma once

#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvane::sim {

class SessionStore {
public:
    static constexpr const char* kCookieName = "market_session";

    // A fresh token for the seller.
    std::string Open(int seller);
    // The seller of the session named in a Cookie header, or -1.
    int SellerFromCookieHeader(std::string_view cookieHeader) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<std::string, int> sessions_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace sorvane::sim
