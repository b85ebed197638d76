// SPDX-License-Identifier: GPL-3.0-or-later
// An http:// or https:// URL cut into the parts a request needs: scheme, host, port, and
// path with query.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane {

struct HttpUrl {
    std::string server;
    std::string object = "/";  // path and query, always starting with '/'
    std::uint16_t port = 80;
    bool https = false;

    // False for any scheme but http and https (compared without regard to case), an empty or
    // malformed host, or a port outside 1-65535. User information before '@' is dropped:
    // nothing here logs in that way.
    static bool Parse(std::string_view url, HttpUrl& out);

    // A host name or address that can stand in a URL: letters, digits, '-', '.', '_', or an
    // IPv6 address in brackets.
    static bool IsValidHost(std::string_view host);

    // "http://server[:port]" (or https) followed by the wire form of `object`.
    std::string WireForm() const;
    // "server[:port]" in lower case, the port only when it is not the scheme's own: the
    // form in which a site file names a host.
    std::string Authority() const;
    std::uint16_t DefaultPort() const { return https ? 443 : 80; }
};

}  // namespace sorvane
