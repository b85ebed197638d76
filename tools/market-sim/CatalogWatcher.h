// SPDX-License-Identifier: GPL-3.0-or-later
// The catalog in force, reloaded when its file changes: a test or the demo rewrites the file
// (to shield one more item, say) and the next request sees the new catalog. Requests share
// the loaded catalog read-only; a reload swaps in a new one, and requests still at work on
// the old one keep it until they end.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Catalog.h"

namespace sorvane::sim {

class CatalogWatcher {
public:
    // `path` empty or "demo": the built-in demo catalog, never reloaded. `shields` are IDs
    // marked shielded on top of every load. False with `error` when the first load fails.
    // `site`, when given, replaces the hosts, schemes and texts of every load.
    bool Load(const std::string& path, std::vector<std::string> shields, std::string& error,
              std::optional<Site> site = std::nullopt);

    // The catalog for one request, reloaded first when the file has changed since the last
    // look (one stat per call). A reload that fails keeps the old catalog and writes one
    // line to standard error.
    std::shared_ptr<const Catalog> Current();

private:
    // What tells a changed file: a rewrite in place changes the time or the size, a file
    // renamed over the old one the inode.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        timespec modified{};
        bool operator==(const Stamp& other) const;
    };
    static bool StampOf(const std::string& path, Stamp& stamp);
    bool Read(Catalog& out, std::string& error) const;

    std::string path_;  // empty: nothing to watch
    std::vector<std::string> shields_;
    std::optional<Site> site_;
    std::mutex mutex_;
    Stamp stamp_;
    std::shared_ptr<const Catalog> catalog_;
};

}  // namespace sorvane::sim
