// The check workers: three threads share the item rows and write each row's verdict.
#pragma once

#include "common/MainWindowApi.h"
#include "common/SorvaneApp.h"
#include "net/FetchTimeouts.h"

#include <chrono>
#include <string>

namespace sorvane {

struct CheckOptions {
    std::string programDir;                       // where the miss record goes
    std::chrono::milliseconds pause{500};         // before each item's first search
    FetchTimeouts timeouts;
};

// One worker's thread procedure.
void CheckWorker(MainWindowApi& window, CSorvaneApp& app, const CheckOptions& options);

// The Start button: refuses an empty list (message box), clears the status column, resets
// the row counter, sets the flag, disables the five controls, starts three detached workers.
// Returns false when refused.
bool StartCheckRun(MainWindowApi& window, CSorvaneApp& app, const CheckOptions& options);

// The Stop button.
inline void StopCheckRun(CSorvaneApp& app) { app.m_bChecking = false; }

}  // namespace sorvane
