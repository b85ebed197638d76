// SPDX-License-Identifier: GPL-3.0-or-later
// The bytes of a URL as they go on the wire.
#pragma once

#include <string>
#include <string_view>

namespace sorvane {

class WireUrl {
public:
    // Percent-encodes (upper-case hex) every byte of 0x80 and above, the space and control
    // bytes, which libcurl refuses or a server would misread; every other byte goes as given.
    // A '#' starts the fragment, which is not sent and is dropped here.
    static std::string Encode(std::string_view url);

    // A value for a query string: every byte outside A-Z a-z 0-9 - _ . ~ becomes %XX, so
    // '&', '#', '+', '=', spaces and GBK bytes all reach the server as part of the value.
    static std::string EncodeQueryValue(std::string_view value);
};

}  // namespace sorvane
