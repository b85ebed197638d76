// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/DownloadJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace sorvane {
namespace {

constexpr std::string_view kHead = "sorvane-journal 1\n";
// Journal files are named profilePath + kSuffix + pid + '-' + counter; Find picks them up by this
// prefix.
constexpr std::string_view kSuffix = ".journal-";

// The bytes that would end a field or a line; none can be the second byte of a GBK
// character, so a byte-wise escape keeps every character whole.
void AppendField(std::string& out, std::string_view field) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : field) {
        // A tab becomes %09 and a percent sign %25, so fields joined by tabs and lines ended by
        // newlines split back without doubt.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            out += '%';
            out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
            out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
            out += c;
        }
    }
}

// Only upper-case digits count, as AppendField writes them.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ReadField(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A percent sign without two hex digits after it makes the field unreadable.
        if (i + 2 >= text.size()) return false;
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// The fields of one line, split at tabs.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t tab = line.find('\t', at);
        // With no further tab, npos as the length takes the rest of the line; "a\t\tb" gives three
        // fields, the middle one empty.
        fields.push_back(line.substr(at, tab == std::string_view::npos ? tab : tab - at));
        if (tab == std::string_view::npos) return fields;
        at = tab + 1;
    }
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a short write carries on with the bytes left.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

DownloadJournal::DownloadJournal(std::string profilePath, std::string name)
    : m_profilePath(std::move(profilePath)), m_name(std::move(name)) {}

DownloadJournal::~DownloadJournal() {
    if (m_fd >= 0) ::close(m_fd);
}

bool DownloadJournal::Begin() {
    // One name per download: two programs may download at once, even the same account.
    static std::atomic<unsigned> s_count{0};
    m_path = m_profilePath + std::string(kSuffix) + std::to_string(::getpid()) + "-" +
             std::to_string(s_count++);
    // O_EXCL refuses an existing file, so two downloads never share a journal.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (m_fd < 0) {
        m_failed = true;
        return false;
    }
    // The exclusive lock lasts while m_fd stays open; Claim in another process fails on it, so
    // only a journal whose writer has closed it or died can be claimed.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        m_failed = true;
        return false;
    }
    std::string head(kHead);
    head += "account\t";
    AppendField(head, m_name);
    head += '\n';
    m_synced = std::chrono::steady_clock::now();
    // Begin reports success only once the account line is synced to disk.
    if (!WriteAll(m_fd, head) || ::fdatasync(m_fd) != 0) {
        m_failed = true;
        return false;
    }
    return true;
}

void DownloadJournal::Add(const ItemRecord& item) {
    // Items only gather in memory until Write.
    if (m_fd < 0 || m_failed) return;
    m_pending += "item\t";
    AppendField(m_pending, item.name);
    m_pending += '\t';
    AppendField(m_pending, item.link);
    m_pending += '\t';
    AppendField(m_pending, item.id);
    m_pending += '\n';
}

bool DownloadJournal::Write() {
    if (m_fd < 0 || m_failed) return false;
    if (m_pending.empty()) return true;
    // Once written, the items outlive a kill of this process; the sync is for the machine.
    if (!WriteAll(m_fd, m_pending)) {
        m_failed = true;
        return false;
    }
    m_pending.clear();
    const auto now = std::chrono::steady_clock::now();
    // fdatasync runs at most once per kSyncEvery; a failed sync marks the journal failed, so later
    // Add, Write and End do nothing.
    if (now - m_synced >= kSyncEvery) {
        m_synced = now;
        if (::fdatasync(m_fd) != 0) m_failed = true;
    }
    return !m_failed;
}

bool DownloadJournal::End(bool whole) {
    if (m_fd < 0 || m_failed) return false;
    m_pending += whole ? "end\twhole\n" : "end\tpart\n";
    // Setting the last sync to the clock's epoch makes Write's interval test pass, so the end line
    // is synced.
    m_synced = {};  // always synced
    return Write();
}

void DownloadJournal::Remove() {
    // Unlinking while the lock is still held means a Claim elsewhere either fails on the lock or
    // no longer finds the file.
    if (!m_path.empty()) ::unlink(m_path.c_str());
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool DownloadJournal::Read(const std::string& path, Contents& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // contents is reset only once the head matches; a file without it leaves contents untouched.
    if (text.compare(0, kHead.size(), kHead) != 0) return false;
    contents = Contents();
    bool named = false;
    std::string a, b, c;
    // Only whole lines count: the last one may have been cut by a kill.
    for (std::size_t at = kHead.size(), nl; (nl = text.find('\n', at)) != std::string::npos;
         at = nl + 1) {
        const std::vector<std::string_view> f = Fields(std::string_view(text).substr(at, nl - at));
        if (!named) {
            // The first line after the head must name the account, or the file is no journal.
            if (f.size() != 2 || f[0] != "account" || !ReadField(f[1], contents.name)) return false;
            named = true;
        } else if (f.size() == 4 && f[0] == "item" && !contents.ended && ReadField(f[1], a) &&
                   ReadField(f[2], b) && ReadField(f[3], c)) {
            contents.items.push_back(ItemRecord{a, b, c});
        } else if (f.size() == 2 && f[0] == "end" && !contents.ended) {
            contents.ended = true;
            // Any word but whole counts as a partial download. A second end, or an item after the
            // end, stops reading as damage does.
            contents.whole = f[1] == "whole";
        } else {
            break;  // damaged from here on: what came before stands
        }
    }
    // True once the account line was read, even when later lines were damaged or no end came.
    return named;
}

std::vector<std::string> DownloadJournal::Find(const std::string& profilePath) {
    const std::filesystem::path profile(profilePath);
    const std::string prefix = profile.filename().string() + std::string(kSuffix);
    std::vector<std::string> found;
    std::error_code ec;
    // A directory that cannot be opened sets ec and gives an empty list.
    for (const auto& entry : std::filesystem::directory_iterator(profile.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && entry.is_regular_file(ec))
            found.push_back(entry.path().string());
    }
    return found;
}

bool DownloadJournal::Claim(const std::string& path, int& fd) {
    // O_NOFOLLOW refuses a symbolic link under a journal's name. On success the caller owns fd and
    // holds the lock until it closes it.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    ::close(fd);
    fd = -1;
    return false;
}

}  // namespace sorvane
