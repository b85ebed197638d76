// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/SiteLocator.h"

#include <unistd.h>

#include <cstdlib>

#include "common/ActiveSite.h"

namespace sorvane {

namespace {

// An unset variable and one set to the empty string both come back empty, so callers treat them
// alike.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// $XDG_CONFIG_HOME, or ~/.config; only an absolute path counts, as the XDG rules say.
std::string ConfigHome() {
    const std::string xdg = Env("XDG_CONFIG_HOME");
    // A trailing slash is added only when missing, so "/x" and "/x/" both give "/x/" and Find can
    // append "sorvane/site.json" directly.
    if (!xdg.empty() && xdg[0] == '/') return xdg.back() == '/' ? xdg : xdg + "/";
    const std::string home = Env("HOME");
    if (!home.empty() && home[0] == '/') return home + "/.config/";
    // Empty when neither variable holds an absolute path; Find then skips the per-user location.
    return {};
}

// An empty path counts as absent instead of being passed to access().
bool Exists(const std::string& path) { return !path.empty() && ::access(path.c_str(), F_OK) == 0; }

}  // namespace

std::string SiteLocator::Find(const std::string& commandLinePath, const AppPaths& paths) {
    if (!commandLinePath.empty()) return commandLinePath;
    if (std::string env = Env("SORVANE_SITE"); !env.empty()) return env;
    if (const std::string config = ConfigHome(); !config.empty()) {
        std::string path = config + "sorvane/" + kFileName;
        if (Exists(path)) return path;
    }
    // Only one of these two folders is looked at, chosen by paths.portable alone.
    if (paths.portable && !paths.dataDir.empty() && Exists(paths.dataDir + kFileName))
        return paths.dataDir + kFileName;
    if (!paths.portable && !paths.resourceDir.empty() && Exists(paths.resourceDir + kFileName))
        return paths.resourceDir + kFileName;
    return {};
}

bool SiteLocator::Load(const std::string& commandLinePath, const AppPaths& paths,
                       SiteFileError& error) {
    const std::string path = Find(commandLinePath, paths);
    // Finding no file is not an error: the active site becomes a default-constructed Site, and
    // Describe reports its empty path as the built-in defaults.
    if (path.empty()) {
        ActiveSite::Set(Site());
        return true;
    }
    Site site;
    if (!SiteFileReader::Read(path, site, error)) return false;
    ActiveSite::Set(std::move(site));
    return true;
}

std::string SiteLocator::Describe(const Site& site) {
    return site.path.empty() ? std::string("内置默认值（没有站点文件）") : site.path;
}

}  // namespace sorvane
