// SPDX-License-Identifier: GPL-3.0-or-later
// The marketplace as the program knows it: its five hosts, which of them speak https, the
// certificates to trust, and the texts by which its pages are recognised. Read from a site
// file (SiteFileReader); a default-constructed Site holds the built-in values.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane {

enum class SiteHost { Login, Seller, Item, Search, Browse };
inline constexpr std::size_t kSiteHostCount = 5;

// The texts a page is recognised by, GBK (the file holds them in UTF-8).
struct SiteTexts {
    std::string loginOk;       // only a signed-in page holds it
    std::string listCount;     // the list's count sentence, "{n}" where the number stands
    std::string noResults;     // a search that found nothing says it
    std::string nextPage;      // a search page with more results after it shows it
    std::string verification;  // a verification or captcha page holds it
    std::string itemDelisted;  // an item page of an item taken off sale
    std::string itemRemoved;   // an item page of an item that no longer exists
};

struct Site {
    Site();

    // "host" or "host:port", lower case; a port that is the scheme's own is not kept.
    std::array<std::string, kSiteHostCount> hosts;
    std::array<bool, kSiteHostCount> tls{};
    std::string caFile;  // PEM file to verify certificates against; empty: the system's store
    SiteTexts texts;
    std::string path;  // the file it was read from; empty: the built-in defaults

    const std::string& Host(SiteHost h) const { return hosts[Index(h)]; }
    bool Tls(SiteHost h) const { return tls[Index(h)]; }
    // "http" or "https".
    const char* Scheme(SiteHost h) const { return Tls(h) ? "https" : "http"; }
    // "https://s.example.com" (no trailing slash).
    std::string Origin(SiteHost h) const;

    // The key of a host in the file ("login", "seller", ...).
    static const char* HostKey(SiteHost h);
    static std::size_t Index(SiteHost h) { return static_cast<std::size_t>(h); }

    // The count sentence split at its number: what stands before "{n}" and after it.
    std::string_view ListCountPrefix() const;
    std::string_view ListCountSuffix() const;
};

}  // namespace sorvane
