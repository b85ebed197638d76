// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as settings.json: taken whole or refused whole with a reason, never a crash; a
// refusal leaves every default in place.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sorvane::Settings settings;
    if (settings.Parse(text, "settings.json")) {
        if (!settings.Error().empty()) std::abort();
        if (settings.HistoryDays() < 0) std::abort();
    } else {
        if (settings.Error().empty()) std::abort();
        if (settings.HistoryDays() != sorvane::Settings().HistoryDays()) std::abort();
    }
    return 0;
}
