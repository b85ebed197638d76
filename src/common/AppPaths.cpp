// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AppPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/AtomicFileWriter.h"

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

// A session without HOME (a service, `env -i`) still has a home in the password database.
std::string PasswdHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buf(static_cast<std::size_t>(size));
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

// $XDG_DATA_HOME (or $XDG_CONFIG_HOME), else ~/.local/share (~/.config); only an absolute
// path counts, as the XDG rules say.
std::string XdgHome(const char* variable, const char* underHome) {
    const char* xdg = std::getenv(variable);
    if (xdg != nullptr && xdg[0] == '/') return WithSlash(xdg);
    const char* home = std::getenv("HOME");
    std::string homeDir = home != nullptr && home[0] == '/' ? std::string(home) : PasswdHome();
    if (homeDir.empty() || homeDir[0] != '/') return {};
    return WithSlash(homeDir) + underHome;
}

bool Fail(DataDirError& error, DataDirError::Kind kind, std::string path, std::string reason) {
    error.kind = kind;
    error.path = std::move(path);
    error.reason = std::move(reason);
    return false;
}

bool FolderFailure(DataDirError& error, const std::string& folder, int code) {
    return Fail(error, DataDirError::Kind::Folder, folder, std::strerror(code));
}

// `folder` (with its trailing slash) exists and can take files afterwards. Folders above
// it get the usual mode; the ones of ours hold passwords and are made owner-only.
bool EnsureFolder(const std::string& folder, DataDirError& error) {
    std::string bare = folder;
    while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
    struct stat st {};
    if (::stat(bare.c_str(), &st) != 0) {
        if (errno != ENOENT) return FolderFailure(error, folder, errno);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(bare).parent_path(), ec);
        if (ec) return Fail(error, DataDirError::Kind::Folder, folder, ec.message());
        if (::mkdir(bare.c_str(), 0700) != 0) {
            if (errno != EEXIST) return FolderFailure(error, folder, errno);
        } else if (::chmod(bare.c_str(), 0700) != 0) {  // a umask may have taken bits away
            return FolderFailure(error, folder, errno);
        }
        if (::stat(bare.c_str(), &st) != 0) return FolderFailure(error, folder, errno);
    }
    if (!S_ISDIR(st.st_mode)) return FolderFailure(error, folder, ENOTDIR);
    if (::access(bare.c_str(), W_OK | X_OK) != 0) return FolderFailure(error, folder, errno);
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Writes the profile from the template as a whole or not at all: a torn first profile
// would fail to load on every later start.
bool CopyTemplate(const std::string& templ, const std::string& profile, DataDirError& error) {
    const std::unique_ptr<std::FILE, FileCloser> in(std::fopen(templ.c_str(), "rb"));
    if (!in) return Fail(error, DataDirError::Kind::Template, templ, std::strerror(errno));
    AtomicFileWriter out(profile);
    if (!out.Open()) return FolderFailure(error, profile, out.Error());
    char buf[8192];
    for (;;) {
        const std::size_t n = std::fread(buf, 1, sizeof buf, in.get());
        if (n > 0 && !out.Write(buf, n)) return FolderFailure(error, profile, out.Error());
        if (n < sizeof buf) break;
    }
    if (std::ferror(in.get()) != 0) {
        return Fail(error, DataDirError::Kind::Template, templ,
                    std::strerror(errno != 0 ? errno : EIO));
    }
    if (!out.Commit()) return FolderFailure(error, profile, out.Error());
    return true;
}

}  // namespace

AppPaths ResolveAppPaths(const std::string& programDir) {
    AppPaths paths;
    if (IsWritableFolder(programDir + "profile")) {
        paths.dataDir = programDir;
        paths.resourceDir = programDir;
        paths.configDir = programDir;
        paths.portable = true;
        return paths;
    }
    paths.portable = false;
    const std::string home = XdgHome("XDG_DATA_HOME", ".local/share/");
    paths.dataDir = home.empty() ? std::string() : home + "sorvane/";
    const std::string config = XdgHome("XDG_CONFIG_HOME", ".config/");
    paths.configDir = config.empty() ? std::string() : config + "sorvane/";
    // Said without the "bin/.." detour: this path appears in messages. The program
    // directory comes from /proc/self/exe, free of links, so the lexical form is the real one.
    paths.resourceDir =
        std::filesystem::path(programDir + "../share/sorvane/").lexically_normal().string();
    return paths;
}

bool PrepareDataDir(const AppPaths& paths, DataDirError& error) {
    error = DataDirError{};
    if (paths.portable) return true;
    if (paths.dataDir.empty()) {
        return Fail(error, DataDirError::Kind::Folder, "$XDG_DATA_HOME/sorvane/",
                    "neither XDG_DATA_HOME nor HOME names a home folder");
    }
    if (!EnsureFolder(paths.dataDir, error) || !EnsureFolder(paths.ProfileDir(), error)) {
        return false;
    }
    const std::string profile = paths.ProfileDir() + "baobei.data";
    struct stat st {};
    if (::lstat(profile.c_str(), &st) == 0) return true;  // the user's own, even a link
    if (errno != ENOENT) return FolderFailure(error, profile, errno);
    return CopyTemplate(paths.TemplatePath(), profile, error);
}

bool PrepareDataDir(const AppPaths& paths, std::string& error) {
    DataDirError detail;
    if (PrepareDataDir(paths, detail)) return true;
    error = detail.path + ": " + detail.reason;
    return false;
}

}  // namespace sorvane
