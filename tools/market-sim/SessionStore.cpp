// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionStore.h"

#include <cstdio>

namespace sorvane::sim {

// The token is two 64-bit draws as 32 hex digits, which fits the 40-byte buffer with its
// terminator. The lock covers both the generator and the map.
std::string SessionStore::Open(const Session& session) {
    std::lock_guard<std::mutex> lock(mutex_);
    char token[40];
    std::snprintf(token, sizeof token, "%016llx%016llx", static_cast<unsigned long long>(random_()),
                  static_cast<unsigned long long>(random_()));
    sessions_[token] = session;
    return token;
}

// The Cookie header is split at ';', leading spaces are trimmed, and the name must be followed
// directly by '=', so "market_session2=x" does not match. In "a=1; market_session=abc" the token
// is "abc". An unknown token does not stop the scan, so a later cookie of the same name can still
// match.
bool SessionStore::Find(std::string_view header, Session& session) const {
    const std::string_view name = kCookieName;
    std::size_t pos = 0;
    while (pos < header.size()) {
        std::size_t end = header.find(';', pos);
        if (end == std::string_view::npos) end = header.size();
        std::string_view pair = header.substr(pos, end - pos);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name &&
            pair[name.size()] == '=') {
            const std::string token(pair.substr(name.size() + 1));
            // The lock is held only for the map lookup, not for parsing the header.
            std::lock_guard<std::mutex> lock(mutex_);
            const auto it = sessions_.find(token);
            if (it != sessions_.end()) {
                session = it->second;
                return true;
            }
        }
        // This steps past the ';'; after the last pair `pos` passes the size and the loop ends.
        pos = end + 1;
    }
    return false;
}

}  // namespace sorvane::sim
