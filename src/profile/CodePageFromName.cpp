// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstddef>
#include <cstring>
#include <string>

#include "profile/CharsetTable.h"

namespace sorvane {
namespace {

int Digits(const char* p, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) value = value * 10 + (p[i] - '0');
    return value;
}

}  // namespace

int CodePageFromName(std::string_view name) {
    if (name.empty()) return kCodePageSystem;
    // Only the exact-case prefix selects the in-memory unit form; "utf-32..." in lower case
    // names the file encodings 12000/12001 through the table.
    if (name.substr(0, 6) == "UTF-32") return kCodePageUtf32Units;
    if (name.size() >= 100) return kCodePageUnknown;

    std::string folded(name);
    unsigned sum = 0;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        sum += static_cast<unsigned char>(c);
    }
    const char* entry = charset_table::kBuckets[sum % charset_table::kBucketCount];
    while (*entry != '\0') {
        const int length = Digits(entry, 2);
        const char* entryName = entry + 7;
        if (static_cast<std::size_t>(length) == folded.size() &&
            std::memcmp(entryName, folded.data(), folded.size()) == 0) {
            return Digits(entry + 2, 5);
        }
        entry = entryName + length;
    }
    return kCodePageUnknown;
}

}  // namespace sorvane
