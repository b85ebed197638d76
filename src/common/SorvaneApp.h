// The application object's shared run state. Declared here, without Qt, so the worker
// threads can include it; InitInstance is defined with the windows (src/app).
#pragma once

#include <atomic>
#include <mutex>

namespace sorvane {

class CSorvaneApp {
public:
    // A download is running or may continue; the progress window's Cancel clears it.
    std::atomic<bool> m_bDownloading{false};
    // A check is running; the Stop button clears it.
    std::atomic<bool> m_bChecking{false};
    // The next item row a check worker takes; guarded by g_csNextCheckRow.
    int m_nNextCheckRow = 0;

    // Runs the main window modally; returns false so the program ends when it closes.
    bool InitInstance();
};

// The one application object and the one lock of the program.
extern CSorvaneApp theApp;
extern std::mutex g_csNextCheckRow;

}  // namespace sorvane
