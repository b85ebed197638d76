// SPDX-License-Identifier: GPL-3.0-or-later
#include "record/RowRecord.h"

#include <ctime>

namespace sorvane {

namespace {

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

}  // namespace sorvane
