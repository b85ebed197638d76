// SPDX-License-Identifier: GPL-3.0-or-later
// market-sim's options, read from the command line.
#pragma once

#include <string>
#include <vector>

namespace sorvane::sim {

struct Options {
    int port = 0;
    std::string catalog;  // empty or "demo": the built-in demo catalog
    std::string log;
    long long latencyMs = 0;
    std::vector<std::string> shield;  // item IDs shielded on top of the catalog
    std::string site;                 // a site file: its hosts, schemes and texts win
    std::string tlsCert;              // PEM certificate (and chain) for the tls hosts
    std::string tlsKey;               // its private key
};

class CommandLine {
public:
    static constexpr const char* kUsage =
        "usage: market-sim [--port N] [--catalog FILE|demo] [--log FILE] [--latency MS] "
        "[--shield ID[,ID...]] [--site FILE [--tls-cert FILE --tls-key FILE]]";

    // False with `error` for an unknown option, a missing or bad value.
    static bool Parse(int argc, char** argv, Options& options, std::string& error);
};

}  // namespace sorvane::sim
