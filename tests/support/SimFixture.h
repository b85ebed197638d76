// SPDX-License-Identifier: GPL-3.0-or-later
// A market-sim of its own for one test: the catalog written to a temporary folder, the
// request log beside it, and http_proxy and https_proxy pointing at it until the test ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/MarketSimProcess.h"
#include "support/SimRequestLog.h"

namespace sorvane::test {

class SimFixture {
public:
    // `catalogJson` is the catalog's text (UTF-8); empty starts the demo catalog.
    // `extraArgs` go to the simulator as well ("--site", path, ...).
    explicit SimFixture(const std::string& catalogJson = {},
                        const std::vector<std::string>& extraArgs = {});
    ~SimFixture();
    SimFixture(const SimFixture&) = delete;
    SimFixture& operator=(const SimFixture&) = delete;

    bool ok() const { return m_sim && m_sim->ok(); }
    MarketSimProcess& sim() { return *m_sim; }
    const TempDir& dir() const { return m_dir; }
    std::vector<SimRequest> Log() const { return ReadSimLog(m_logPath); }

private:
    TempDir m_dir;
    std::string m_logPath;
    std::unique_ptr<MarketSimProcess> m_sim;
};

}  // namespace sorvane::test
