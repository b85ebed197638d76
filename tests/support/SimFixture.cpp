// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/SimFixture.h"

#include <cstdlib>

namespace sorvane::test {

// `m_dir` is declared before `m_logPath`, so the directory exists when the log path is built from
// it.
SimFixture::SimFixture(const std::string& catalogJson, const std::vector<std::string>& extraArgs)
    : m_logPath(m_dir.path() + "requests.log") {
    std::vector<std::string> args = {"--log", m_logPath};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    // An empty catalog adds no --catalog argument, so the simulator starts with its demo catalog.
    if (!catalogJson.empty()) {
        const std::vector<std::string> catalog = CatalogArgs(m_dir, catalogJson);
        args.insert(args.end(), catalog.begin(), catalog.end());
    }
    m_sim = std::make_unique<MarketSimProcess>(args);
    // The proxy is set only when the simulator reported a port.
    if (m_sim->ok()) m_sim->UseAsProxy();
}

SimFixture::~SimFixture() {
    // A later test must not reach a simulator that is gone.
    unsetenv("http_proxy");
    // `m_sim` is destroyed after this body, which stops the simulator; the `no_proxy` cleared by
    // UseAsProxy is not restored.
    unsetenv("https_proxy");
}

}  // namespace sorvane::test
