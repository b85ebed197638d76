#include "common/AppPaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace sorvane {

namespace {

bool IsWritableFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK) == 0;
}

std::string WithSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// $XDG_DATA_HOME, or ~/.local/share; only an absolute path counts, as the XDG rules say.
std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return WithSlash(home) + ".local/share/";
    return {};
}

bool MakeFolder(const std::string& path, mode_t mode, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        error = path + ": " + ec.message();
        return false;
    }
    if (::chmod(path.c_str(), mode) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

AppPaths ResolveAppPaths(const std::string& programDir) {
    AppPaths paths;
    if (IsWritableFolder(programDir + "profile")) {
        paths.dataDir = programDir;
        paths.resourceDir = programDir;
        paths.portable = true;
        return paths;
    }
    paths.portable = false;
    const std::string home = DataHome();
    paths.dataDir = home.empty() ? std::string() : home + "sorvane/";
    paths.resourceDir = programDir + "../share/sorvane/";
    return paths;
}

bool PrepareDataDir(const AppPaths& paths, std::string& error) {
    if (paths.portable) return true;
    if (paths.dataDir.empty()) {
        error = "XDG_DATA_HOME / HOME: not set";
        return false;
    }
    if (!MakeFolder(paths.dataDir, 0700, error) || !MakeFolder(paths.ProfileDir(), 0700, error))
        return false;
    const std::string profile = paths.ProfileDir() + "baobei.data";
    struct stat st {};
    if (::lstat(profile.c_str(), &st) == 0) return true;
    const std::string templ = paths.resourceDir + "profile/baobei.data";
    std::error_code ec;
    if (!std::filesystem::copy_file(templ, profile, ec)) {
        error = templ + ": " + (ec ? ec.message() : std::string("not copied"));
        return false;
    }
    // It will hold passwords in plain text: owner-only from the start.
    if (::chmod(profile.c_str(), 0600) != 0) {
        error = profile + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace sorvane
