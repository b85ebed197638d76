// SPDX-License-Identifier: GPL-3.0-or-later
#include "net/HttpUrl.h"

#include <algorithm>

#include "net/WireUrl.h"

namespace sorvane {

namespace {

bool IsHostChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

// Hex digits, ':' and '.' (for an embedded IPv4 part); the layout of the address is not checked.
bool IsIpv6Char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

}  // namespace

// "[::1]" passes; "[]" fails on length, and an unbracketed host may use only IsHostChar bytes.
bool HttpUrl::IsValidHost(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        const std::string_view inner = host.substr(1, host.size() - 2);
        return std::all_of(inner.begin(), inner.end(), IsIpv6Char);
    }
    return std::all_of(host.begin(), host.end(), IsHostChar);
}

bool HttpUrl::Parse(std::string_view url, HttpUrl& out) {
    // The scheme compared without regard to case.
    auto startsWith = [&url](std::string_view scheme) {
        if (url.size() < scheme.size()) return false;
        for (std::size_t i = 0; i < scheme.size(); ++i) {
            const char c = url[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != scheme[i]) return false;
        }
        return true;
    };
    bool https = false;
    if (startsWith("http://")) {
        url.remove_prefix(7);
    } else if (startsWith("https://")) {
        url.remove_prefix(8);
        https = true;
    } else {
        return false;
    }

    // The authority ends at the first '/', '?' or '#'. For "a.com?q=1" the object becomes "/?q=1".
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#"), url.size());
    std::string_view authority = url.substr(0, authorityEnd);
    std::string_view rest = url.substr(authorityEnd);
    // The last '@' splits off the user information, so an '@' inside a password is dropped with
    // it.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view port;
    // A colon inside brackets belongs to an IPv6 address. "[::1]:8080" gives host "[::1]" and port
    // 8080, while "[::1]" has no port.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!IsValidHost(host)) return false;

    unsigned long portValue = https ? 443 : 80;
    if (!port.empty()) {
        // More than five digits is refused before accumulating, so the sum cannot overflow. "0"
        // and "65536" are refused, and "host:" with an empty port keeps the default.
        if (port.size() > 5) return false;
        portValue = 0;
        for (const char c : port) {
            if (c < '0' || c > '9') return false;
            portValue = portValue * 10 + static_cast<unsigned long>(c - '0');
        }
        if (portValue == 0 || portValue > 65535) return false;
    }

    out.server.assign(host);
    out.https = https;
    out.port = static_cast<std::uint16_t>(portValue);
    out.object.clear();
    if (rest.empty() || rest.front() != '/') out.object.push_back('/');
    out.object.append(rest);
    return true;
}

std::string HttpUrl::WireForm() const {
    std::string url = https ? "https://" : "http://";
    url.append(server);
    if (port != DefaultPort()) url.append(":").append(std::to_string(port));
    url.append(WireUrl::Encode(object));
    return url;
}

std::string HttpUrl::Authority() const {
    std::string text;
    for (const char c : server)
        text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (port != DefaultPort()) text.append(":").append(std::to_string(port));
    return text;
}

}  // namespace sorvane
