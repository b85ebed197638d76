// SPDX-License-Identifier: GPL-3.0-or-later
// One row of the goal table that scripts/bench gathers from every benchmark's output:
//   GOAL|<goal>|<figure>|<reference>|<ratio>|<limit>|<holds>
#pragma once

#include <cstdio>
#include <string>

namespace sorvane::bench {

// `atMost`: the ratio must not pass `limit`; otherwise it must reach it.
inline void PrintGoal(const std::string& goal, const std::string& figure,
                      const std::string& reference, double ratio, double limit, bool atMost) {
    const bool holds = atMost ? ratio <= limit : ratio >= limit;
    std::printf("GOAL|%s|%s|%s|%.2f|%s %.2f|%s\n", goal.c_str(), figure.c_str(), reference.c_str(),
                ratio, atMost ? "<=" : ">=", limit, holds ? "yes" : "NO");
    std::fflush(stdout);
}

// A figure that is only reported: no limit.
inline void PrintReported(const std::string& what, const std::string& figure,
                          const std::string& reference, double ratio) {
    std::printf("GOAL|%s|%s|%s|%.2f|-|reported\n", what.c_str(), figure.c_str(), reference.c_str(),
                ratio);
    std::fflush(stdout);
}

// A figure with its unit, as the table shows it.
inline std::string Figure(double value, const char* unit, int decimals = 1) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f %s", decimals, value, unit);
    return buf;
}

}  // namespace sorvane::bench
