// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the normal answer into the faulty one that the catalog asks for.
#pragma once

#include "Catalog.h"
#include "Reply.h"

namespace sorvane::sim {

class FaultShaper {
public:
    // Whether this request gets the verification page: counts the fault's matches and
    // picks every `captchaEvery`-th. Called once per request.
    static bool Challenges(const Fault& fault);
    // Whether the fault keeps the page's own content, so the page must be built first
    // (a login behind a 500 or a challenge, for one, must not open a session).
    static bool KeepsPage(const Fault& fault, bool challenged);
    // `verification` is the text the site's verification page holds.
    static void Apply(const Fault& fault, bool challenged, const std::string& verification,
                      const SimRequest& request, Reply& reply);

private:
    static std::string RewriteLineEnds(const std::string& body, LineEnds ends);
};

}  // namespace sorvane::sim
