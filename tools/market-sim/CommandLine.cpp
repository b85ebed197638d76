// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "WebText.h"

namespace sorvane::sim {

namespace {

// "1,2,3" into its IDs; false for an empty one ("1,,2", a trailing comma).
bool SplitIds(const std::string& list, std::vector<std::string>& ids) {
    // Each pass takes the text from `start` up to the next comma, or to the end once no comma is
    // left, because `substr` with an npos-derived length runs to the end. For example, "7,8"
    // yields "7" and then "8" and returns true. "7," fails on the empty second ID, and so does "".
    // IDs found before a failure stay in `ids`.
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string id = list.substr(start, comma - start);
        if (id.empty()) return false;
        ids.push_back(id);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

}  // namespace

// Every option takes a value, so each pass uses two entries of argv, and an option given last
// fails as missing its value. A repeated option overwrites the earlier value, except `--shield`,
// which appends.
bool CommandLine::Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            error = "missing value after " + arg;
            return false;
        }
        const std::string value = argv[++i];
        long long n = 0;
        if (arg == "--port") {
            // Port 0 passes the check, and anything above 65535 is refused.
            if (!ParseCount(value, n) || n > 65535) {
                error = "bad port " + value;
                return false;
            }
            o.port = static_cast<int>(n);
        } else if (arg == "--latency") {
            // The cap is 3600000 ms, one hour.
            if (!ParseCount(value, n) || n > 3600000) {
                error = "bad latency " + value;
                return false;
            }
            o.latencyMs = n;
        } else if (arg == "--catalog") {
            o.catalog = value;
        } else if (arg == "--log") {
            o.log = value;
        } else if (arg == "--site") {
            o.site = value;
        } else if (arg == "--tls-cert") {
            o.tlsCert = value;
        } else if (arg == "--tls-key") {
            o.tlsKey = value;
        } else if (arg == "--shield") {
            // IDs are appended to those of any earlier `--shield`, so several of them add up.
            if (!SplitIds(value, o.shield)) {
                error = "bad item ID list " + value;
                return false;
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // This is checked after the loop so the two options may come in either order; giving only one
    // of them fails.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return false;
    }
    return true;
}

}  // namespace sorvane::sim
