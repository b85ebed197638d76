// The last account read from a profile file, kept with the very bytes it was read from. The
// window reads an account twice in a row when it is selected (its password, then its list);
// with 20,000 items each read is a parse of megabytes. An unchanged file (byte for byte) gives
// the same account, so a second read costs reading and comparing the bytes instead.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

namespace sorvane {

class ProfileReadMemo {
public:
    // What the file at `path` held as `bytes` says of account `name`; false when that is not
    // the read kept.
    static bool Find(const std::string& path, const std::string& bytes, const std::string& name,
                     bool& found, std::string& password, std::vector<ItemRecord>& items);
    static void Keep(const std::string& path, std::string bytes, const std::string& name,
                     bool found, const std::string& password, const std::vector<ItemRecord>& items);
    // The next read parses the file (for benchmarks that time a first read).
    static void Forget();

    // The whole file as it is on disk; false when it cannot be read.
    static bool ReadBytes(const std::string& path, std::string& bytes);

private:
    struct Read {
        std::string path, bytes, name, password;
        bool found = false;
        std::vector<ItemRecord> items;
    };
    static std::mutex& Lock();
    static Read& Last();
};

}  // namespace sorvane
