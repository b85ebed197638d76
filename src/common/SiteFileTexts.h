// SPDX-License-Identifier: GPL-3.0-or-later
// What the program says of a site file it refuses (UTF-8, as the file's path and keys are)
// and of a site that no longer looks as its file says (GBK).
#pragma once

#include <string>

#include "common/Site.h"

namespace sorvane {

// Why a site file is refused.
enum class SiteFileReason {
    Unreadable,  // detail: the system's words
    NotJson,     // detail: the parser's words
    NotAnObject,
    UnknownKey,
    UnknownHost,
    UnknownText,
    NotAString,
    Empty,
    HostWithScheme,
    HostWithPath,
    BadPort,
    NoHostName,
    BadHostName,
    TlsNotAnArray,
    TlsNotAHost,
    CaFileNotAPath,
    CaFileUnreadable,  // detail: the path and the system's words
    NotGbk,
    CountWithoutNumber,
    CountWithTwoNumbers,
    CountWithoutText,
};

// The reason in words (UTF-8).
std::string TextSiteFileReason(SiteFileReason reason, const std::string& detail = {});
// One line naming the file, the key (may be empty) and why (UTF-8).
std::string TextSiteFileRefused(const std::string& file, const std::string& key,
                                const std::string& why);

// Which kind of page fit none of the file's shapes.
enum class SitePage { Login, List, Search };

// The site's pages may have changed: names the page, the site file in use and how to check
// the file against the site.
std::string TextSitePagesChanged(SitePage page, const Site& site);

}  // namespace sorvane
