// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/AtomicFileWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvane {
namespace {

std::atomic<AtomicFileWriter::FaultHook> g_faultHook{nullptr};

bool Injected(AtomicFileWriter::Stage stage) {
    const AtomicFileWriter::FaultHook hook = g_faultHook.load();
    if (hook != nullptr && hook(stage)) {
        errno = EIO;
        return true;
    }
    return false;
}

// The folder part of `path` with its trailing slash, or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// `<base>.tmp-` followed by exactly what mkstemp puts in place of XXXXXX.
bool IsTempName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (const char c : name.substr(prefix.size())) {
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

bool AtomicFileWriter::ResolveLinks(const std::string& path, std::string& target) {
    std::string current = path;
    for (int links = 0; links <= kMaxLinks; ++links) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            // A missing file is what the save creates; a dangling link leads here too.
            if (errno != ENOENT) return false;
            target = std::move(current);
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = std::move(current);
            return true;
        }
        std::string next(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), next.data(), next.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) >= next.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        next.resize(static_cast<std::size_t>(length));
        if (next.empty()) {
            errno = ENOENT;
            return false;
        }
        if (next.front() == '/') {
            current = std::move(next);
        } else {
            current = FolderOf(current);
            current += next;
        }
    }
    errno = ELOOP;
    return false;
}

int AtomicFileWriter::RemoveStaleTemps(const std::string& target, std::chrono::seconds olderThan) {
    const std::string folder = FolderOf(target);
    const std::string prefix = target.substr(folder.size()) + ".tmp-";
    if (prefix.size() == 5) return 0;  // no file name to go by
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return 0;
    }
    const int folderFd = ::dirfd(dir.get());
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsTempName(entry->d_name, prefix)) continue;
        // Looked at as the name itself: a link named like a temporary file is not ours.
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (now.tv_sec - st.st_mtim.tv_sec <= olderThan.count()) continue;  // may be running
        if (::unlinkat(folderFd, entry->d_name, 0) == 0) ++removed;
    }
    return removed;
}

void AtomicFileWriter::SetFaultHook(FaultHook hook) { g_faultHook.store(hook); }

AtomicFileWriter::AtomicFileWriter(std::string path) : m_path(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() {
    m_file.reset();
    if (!m_tempPath.empty() && !m_bCommitted) ::unlink(m_tempPath.c_str());
}

bool AtomicFileWriter::Fail(int error) {
    if (m_nError == 0) m_nError = error != 0 ? error : EIO;
    return false;
}

bool AtomicFileWriter::Open() {
    if (m_file) return true;
    // Renaming over a link would put a plain file in its place and leave its target stale.
    std::string target;
    if (!ResolveLinks(m_path, target)) return Fail(errno);
    m_path = std::move(target);
    // Same folder as the target, so the final rename never crosses a file system.
    std::vector<char> name(m_path.begin(), m_path.end());
    const char suffix[] = ".tmp-XXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    if (Injected(Stage::Create)) return Fail(errno);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return Fail(errno);
    m_tempPath.assign(name.data());
    // mkstemp makes the file 0600 already; the profile holds passwords, so say so outright.
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    m_file.reset(::fdopen(fd, "wb"));
    if (!m_file) {
        const int error = errno;
        ::close(fd);
        return Fail(error);
    }
    return true;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (!m_file || m_nError != 0) return Fail(EBADF);
    if (size == 0) return true;
    if (Injected(Stage::Write)) return Fail(errno);
    if (std::fwrite(data, 1, size, m_file.get()) != size) return Fail(errno);
    return true;
}

bool AtomicFileWriter::Commit() {
    if (!m_file || m_nError != 0) return Fail(EBADF);
    if (Injected(Stage::Flush) || std::fflush(m_file.get()) != 0) return Fail(errno);
    if (Injected(Stage::Sync) || ::fsync(::fileno(m_file.get())) != 0) return Fail(errno);
    if (std::fclose(m_file.release()) != 0 || Injected(Stage::Close)) return Fail(errno);
    if (Injected(Stage::Rename) || ::rename(m_tempPath.c_str(), m_path.c_str()) != 0) {
        return Fail(errno);
    }
    m_bCommitted = true;
    SyncFolder();
    return true;
}

void AtomicFileWriter::SyncFolder() const {
    // The rename lives in the folder: without this a power cut could bring the old file back.
    // The new content is already in place, so a folder that cannot be synced fails nothing.
    const std::string folder = FolderOf(m_path);
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace sorvane
