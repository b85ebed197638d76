// SPDX-License-Identifier: GPL-3.0-or-later
// The marketplace that market-sim serves when no catalog is given (tools/market-sim/README.md
// lists its accounts).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace sorvane::sim {

nlohmann::json DemoCatalogJson();

}  // namespace sorvane::sim
