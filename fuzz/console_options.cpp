// SPDX-License-Identifier: GPL-3.0-or-later
// Any command line: the options are understood or refused with a one-line reason, never a
// crash, and what is understood is consistent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/ConsoleOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Arguments are split at NUL bytes, as the kernel hands them over.
    std::vector<std::string> args;
    if (size > 0) args.emplace_back();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    sorvane::console::ConsoleOptions options;
    std::string error;
    if (sorvane::console::ParseConsoleOptions(args, options, error)) {
        if (!error.empty()) std::abort();
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::abort();
    }
    return 0;
}
