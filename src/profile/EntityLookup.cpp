// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstring>

#include "profile/EntityTable.h"

namespace sorvane {

int EntityTable::Lookup(std::string_view lowerName) {
    // Names of more than nine bytes are never held, as an entry's length is one decimal digit.
    if (lowerName.empty() || lowerName.size() > 9) return 0;
    unsigned sum = 0;
    for (unsigned char c : lowerName) sum += c;
    // The bucket is the byte sum modulo kBucketCount.
    const char* entry = kBuckets[sum % kBucketCount];
    while (*entry) {
        // Each entry is a length digit, four decimal digits of the code point, then the name. A
        // NUL where the next length would be ends the bucket.
        const std::size_t length = static_cast<std::size_t>(entry[0] - '0');
        if (length == lowerName.size() && std::memcmp(entry + 5, lowerName.data(), length) == 0) {
            return (entry[1] - '0') * 1000 + (entry[2] - '0') * 100 + (entry[3] - '0') * 10 +
                   (entry[4] - '0');
        }
        entry += 5 + length;
    }
    return 0;
}

}  // namespace sorvane
