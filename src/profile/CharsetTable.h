// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding names as they appear in XML declarations and HTML meta tags, mapped to Windows
// code page numbers.
#pragma once

#include <string_view>

namespace sorvane {

inline constexpr int kCodePageSystem = 0;          // the system code page (GBK here)
inline constexpr int kCodePageUtf32Units = 65005;  // UTF-32 code units in memory
inline constexpr int kCodePageUnknown = -1;

// 0 for an empty name; 65005 for a name starting with "UTF-32" (exact case: the internal
// UTF-32 unit form); -1 for a name of 100 bytes or more or one not in the table; otherwise
// the code page of the ASCII-lower-cased name.
int CodePageFromName(std::string_view name);

namespace charset_table {
inline constexpr int kBucketCount = 155;
// Bucket = (sum of the lower-cased name's bytes) mod kBucketCount. Each bucket is one string
// of entries "LLCCCCCname": two-digit name length, five-digit code page, the name.
extern const char* const kBuckets[kBucketCount];
extern const int kNameCount;
}  // namespace charset_table

}  // namespace sorvane
