#include "support/SimFixture.h"

#include <cstdlib>

namespace sorvane::test {

SimFixture::SimFixture(const std::string& catalogJson) : m_logPath(m_dir.path() + "requests.log") {
    std::vector<std::string> args = {"--log", m_logPath};
    if (!catalogJson.empty()) {
        const std::string catalog = m_dir.path() + "catalog.json";
        if (!WriteFile(catalog, catalogJson)) return;
        args.push_back("--catalog");
        args.push_back(catalog);
    }
    m_sim = std::make_unique<MarketSimProcess>(args);
    if (m_sim->ok()) m_sim->UseAsProxy();
}

SimFixture::~SimFixture() {
    // A later test must not reach a simulator that is gone.
    unsetenv("http_proxy");
}

}  // namespace sorvane::test
