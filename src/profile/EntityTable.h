// SPDX-License-Identifier: GPL-3.0-or-later
// Named character references: the HTML 4.01 set plus "apos", looked up by lower-case name.
#pragma once

#include <string_view>

namespace sorvane {

class EntityTable {
public:
    // Code point of a lower-case entity name, or 0 when the table does not hold it.
    static int Lookup(std::string_view lowerName);

private:
    static constexpr int kBucketCount = 130;
    static const char* const kBuckets[kBucketCount];
};

}  // namespace sorvane
