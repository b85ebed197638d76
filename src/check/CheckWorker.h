// The check workers: three threads share the item rows and write each row's verdict.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "common/MainWindowApi.h"
#include "common/SorvaneApp.h"
#include "net/FetchTimeouts.h"

namespace sorvane {

// Workers started by one Start.
inline constexpr int kCheckWorkerCount = 3;

struct CheckOptions {
    std::string programDir;                // where the miss record goes
    std::chrono::milliseconds pause{500};  // before each item's first search
    FetchTimeouts timeouts;
};

// One worker's thread procedure: takes rows until none is left or the run is stopped, and
// writes each row's verdict into its status column.
void CheckWorker(MainWindowApi& window, CSorvaneApp& app, const CheckOptions& options);

// Runs one worker on a thread of its own; false when no thread could be created. The
// default detaches a std::thread; a window that must know when its workers have left
// passes one that counts them.
using WorkerLauncher = std::function<bool(std::function<void()> worker)>;

// The Start button: refuses an empty list (message box), clears the status column, resets
// the row counter, sets the flag, disables the five controls, starts three detached workers.
// The workers keep `window` and `app`, which must outlive them. Returns false when refused
// or when no worker could be started (the controls are then enabled again).
bool StartCheckRun(MainWindowApi& window, CSorvaneApp& app, const CheckOptions& options,
                   const WorkerLauncher& launch = {});

// The Stop button.
inline void StopCheckRun(CSorvaneApp& app) { app.m_bChecking = false; }

}  // namespace sorvane
