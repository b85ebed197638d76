// SPDX-License-Identifier: GPL-3.0-or-later
// The marketplace's pages, built from the catalog: login, seller centre list, item pages,
// search. Every page is GBK with CR LF line ends.
#pragma once

#include <string>

#include "Catalog.h"
#include "Reply.h"
#include "SessionStore.h"

namespace sorvane::sim {

class SitePages {
public:
    SitePages(const Catalog& catalog, SessionStore& sessions)
        : catalog_(catalog), sessions_(sessions) {}

    // The normal answer; false when the host is none of the catalog's.
    // `endlessNextPage` makes every search page offer the next page.
    bool Serve(const SimRequest& request, bool endlessNextPage, Reply& reply) const;

    // A small page for a status without content of its own (404, 500, redirects).
    static std::string StatusPage(int status);
    // The slider verification page that a site shows instead of the answer; its title is
    // the site's `verification` text (GBK).
    static std::string CaptchaPage(const std::string& verification);

private:
    Reply LoginPost(const SimRequest& request) const;
    Reply LoginForm() const;
    Reply Welcome(const SimRequest& request) const;
    Reply OnSaleList(const SimRequest& request) const;
    Reply ItemPage(const std::string& id) const;
    Reply SearchPage(const SimRequest& request, bool endlessNextPage) const;
    static Reply NotFound();
    std::string SignedInPage(const std::string& name) const;
    // The seller of the request's session in this catalog, or -1.
    int SessionSeller(const SimRequest& request) const;
    std::string CookieDomain() const;

    const Catalog& catalog_;
    SessionStore& sessions_;
};

}  // namespace sorvane::sim
