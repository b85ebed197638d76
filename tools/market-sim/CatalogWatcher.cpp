// SPDX-License-Identifier: GPL-3.0-or-later
#include "CatalogWatcher.h"

#include <sys/stat.h>

#include <cstdio>

namespace sorvane::sim {

bool CatalogWatcher::Stamp::operator==(const Stamp& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
}

bool CatalogWatcher::StampOf(const std::string& path, Stamp& stamp) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    stamp = {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
    return true;
}

bool CatalogWatcher::Read(Catalog& out, std::string& error) const {
    const bool loaded =
        path_.empty() ? Catalog::Demo(out, error) : Catalog::FromFile(path_, out, error);
    if (!loaded) return false;
    if (!out.Shield(shields_, error)) {
        error = "--shield: " + error;
        return false;
    }
    if (site_) out.UseSite(*site_);
    return true;
}

bool CatalogWatcher::Load(const std::string& path, std::vector<std::string> shields,
                          std::string& error, std::optional<Site> site) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path == "demo" ? std::string() : path;
    shields_ = std::move(shields);
    site_ = std::move(site);
    // The stamp is taken before the read: a change made during the read shows next time.
    if (!path_.empty()) StampOf(path_, stamp_);
    auto catalog = std::make_shared<Catalog>();
    if (!Read(*catalog, error)) return false;
    catalog_ = std::move(catalog);
    return true;
}

std::shared_ptr<const Catalog> CatalogWatcher::Current() {
    Stamp now;
    const bool seen = !path_.empty() && StampOf(path_, now);
    std::lock_guard<std::mutex> lock(mutex_);
    // A file that is gone for now (being replaced) is no change: the next look decides.
    if (!seen || now == stamp_) return catalog_;
    stamp_ = now;
    auto catalog = std::make_shared<Catalog>();
    std::string error;
    if (Read(*catalog, error)) {
        catalog_ = std::move(catalog);
    } else {
        // Once per change of the file, not once per request.
        std::fprintf(stderr, "market-sim: catalog not reloaded, the old one stays: %s\n",
                     error.c_str());
    }
    return catalog_;
}

}  // namespace sorvane::sim
