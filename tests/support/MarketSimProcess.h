// SPDX-License-Identifier: GPL-3.0-or-later
// Starts tools/market-sim on a free loopback port for one test and stops it again.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace sorvane::test {

class MarketSimProcess {
public:
    // Extra command-line arguments (for example "--catalog", path). The executable comes
    // from $MARKET_SIM, which CTest sets. With `stderrPath` its standard error goes to
    // that file instead of ours.
    explicit MarketSimProcess(std::vector<std::string> args = {}, std::string stderrPath = {});
    ~MarketSimProcess();
    MarketSimProcess(const MarketSimProcess&) = delete;
    MarketSimProcess& operator=(const MarketSimProcess&) = delete;

    bool ok() const { return port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT"
    std::string url() const;
    // Sets http_proxy and https_proxy to the simulator (and clears no_proxy) for this process.
    void UseAsProxy() const;
    // Stops the simulator now: SIGTERM, then SIGKILL after five seconds. True when the
    // SIGTERM alone ended it.
    bool Stop();

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// A fresh temporary directory, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The directory with a trailing '/'.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Writes the catalog `json` into `dir` and returns the simulator arguments that load it.
// A catalog that could not be written leaves the simulator unable to start (ok() false).
std::vector<std::string> CatalogArgs(const TempDir& dir, const std::string& json);

// Whole-file helpers for tests.
std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);

}  // namespace sorvane::test
