// SPDX-License-Identifier: GPL-3.0-or-later
// What every step of a console run shares: the options, the output, the signal watcher,
// where the data lives and the history.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace sorvane {
class HistoryStore;
}

namespace sorvane::console {

struct ConsoleOptions;
class ConsoleOutput;
class SignalWatcher;

struct ConsoleContext {
    const ConsoleOptions& options;
    ConsoleOutput& out;
    SignalWatcher& signals;
    std::string dataDir;                    // holds profile/ and the miss record
    std::string profileDir;                 // holds baobei.data, history.sqlite and evidence/
    std::shared_ptr<HistoryStore> history;  // null: history is off
    std::chrono::milliseconds pause{500};   // before each item's first search, as the window
};

}  // namespace sorvane::console
