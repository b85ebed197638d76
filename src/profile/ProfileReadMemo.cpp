/*
 * Remembers one account read in a single process-wide slot, guarded by a mutex. The slot is keyed
 * by file path, account name and the file's exact bytes. A caller reads the file with ReadBytes
 * and asks Find; on a miss it parses the file and passes the result to Keep, which overwrites the
 * slot. Forget empties the slot.
 */
#include "profile/ProfileReadMemo.h"

#include <cstdio>
#include <memory>
#include <utility>

namespace sorvane {

std::mutex& ProfileReadMemo::Lock() {
    static std::mutex lock;
    return lock;
}

ProfileReadMemo::Read& ProfileReadMemo::Last() {
    static Read last;
    return last;
}

bool ProfileReadMemo::Find(const std::string& path, const std::string& bytes,
                           const std::string& name, bool& found, std::string& password,
                           std::vector<ItemRecord>& items) {
    std::lock_guard<std::mutex> lock(Lock());
    const Read& last = Last();
    // An empty path marks an empty slot, so Find after Forget always misses. The bytes are
    // compared last, after the cheap fields match.
    if (last.path.empty() || last.path != path || last.name != name || last.bytes != bytes)
        return false;
    found = last.found;
    if (found) {
        password = last.password;
        items = last.items;
    }
    return true;
}

void ProfileReadMemo::Keep(const std::string& path, std::string bytes, const std::string& name,
                           bool found, const std::string& password,
                           const std::vector<ItemRecord>& items) {
    std::lock_guard<std::mutex> lock(Lock());
    Read& last = Last();
    last.path = path;
    last.bytes = std::move(bytes);
    last.name = name;
    last.found = found;
    // An account not found keeps no password or items. Find then leaves the caller's password and
    // items untouched.
    last.password = found ? password : std::string();
    if (found) {
        last.items = items;
    } else {
        last.items.clear();
    }
}

void ProfileReadMemo::Forget() {
    std::lock_guard<std::mutex> lock(Lock());
    Last() = Read();
}

bool ProfileReadMemo::ReadBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    char buf[65536];
    for (std::size_t got; (got = std::fread(buf, 1, sizeof buf, file.get())) > 0;)
        bytes.append(buf, got);
    // Returns false on a read error or a file that cannot be opened; bytes is empty in the second
    // case.
    return std::ferror(file.get()) == 0;
}

}  // namespace sorvane
