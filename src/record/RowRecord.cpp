// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/RowRecord.h"

#include <ctime>

namespace sorvane {

namespace {

// strftime returns the byte count without the terminating null, so the string takes exactly the
// formatted bytes. Both formats used here fit in 32 bytes.
std::string UtcNow(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, format, &utc);
    return std::string(text, n);
}

}  // namespace

std::string UtcNowIso8601() { return UtcNow("%Y-%m-%dT%H:%M:%SZ"); }

std::string UtcNowStamp() { return UtcNow("%Y%m%dT%H%M%SZ"); }

// A failed parse, or any text left after the Z, returns the input unchanged. timegm reads the
// fields as UTC and localtime_r shifts them to the local zone, so 05:10:00Z in a zone eight hours
// ahead shows as 13:10.
std::string LocalTimeText(const std::string& isoUtc) {
    std::tm utc{};
    const char* end = strptime(isoUtc.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (end == nullptr || *end != '\0') return isoUtc;
    const std::time_t when = timegm(&utc);
    std::tm local{};
    if (localtime_r(&when, &local) == nullptr) return isoUtc;
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, n);
}

}  // namespace sorvane
