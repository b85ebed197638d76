// SPDX-License-Identifier: GPL-3.0-or-later
// The site the program works with, chosen once at start-up and read by every fetch, login,
// download and search. Each of them takes it once at its start, so a change meanwhile
// (tests only) never mixes two sites within one page chain.
#pragma once

#include <memory>

#include "common/Site.h"

namespace sorvane {

class ActiveSite {
public:
    // The site in use: the built-in defaults until Set is called.
    static std::shared_ptr<const Site> Get();
    static void Set(Site site);

    // Tests: uses `site` for as long as the object lives, then the one before.
    class Scope {
    public:
        explicit Scope(Site site);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<const Site> m_before;
    };

private:
    static void Put(std::shared_ptr<const Site> site);
};

}  // namespace sorvane
