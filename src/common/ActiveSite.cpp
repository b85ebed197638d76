// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/ActiveSite.h"

#include <mutex>
#include <utility>

namespace sorvane {

namespace {

// The mutex guards reading and replacing the shared pointer. Each Get returns its own copy, which
// keeps the old Site alive after a Set.
std::mutex g_lock;

std::shared_ptr<const Site>& Current() {
    // The pointer is created on first use and holds a default-constructed Site.
    static std::shared_ptr<const Site> site = std::make_shared<const Site>();
    return site;
}

}  // namespace

std::shared_ptr<const Site> ActiveSite::Get() {
    std::lock_guard<std::mutex> lock(g_lock);
    return Current();
}

void ActiveSite::Set(Site site) { Put(std::make_shared<const Site>(std::move(site))); }

void ActiveSite::Put(std::shared_ptr<const Site> site) {
    std::lock_guard<std::mutex> lock(g_lock);
    Current() = std::move(site);
}

// The current site is saved before Set. The destructor puts it back, replacing whatever site is
// active at that time.
ActiveSite::Scope::Scope(Site site) : m_before(Get()) { Set(std::move(site)); }

ActiveSite::Scope::~Scope() { Put(std::move(m_before)); }

}  // namespace sorvane
