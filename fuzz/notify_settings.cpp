// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as notify.json: taken whole or refused whole, never a crash. What is taken is
// written back as a file that reads the same; a refusal says why and sets no channel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "notify/NotifySettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sorvane::NotifySettings settings;
    std::string error;
    if (!sorvane::NotifySettingsFile::Parse(text, "notify.json", settings, error)) {
        if (error.empty() || settings.AnyChannel()) std::abort();
        return 0;
    }
    const std::string saved = sorvane::NotifySettingsFile::ToJson(settings);
    sorvane::NotifySettings back;
    if (!sorvane::NotifySettingsFile::Parse(saved, "notify.json", back, error)) std::abort();
    if (sorvane::NotifySettingsFile::ToJson(back) != saved) std::abort();
    return 0;
}
