// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: runs the main window and ends the program when it closes. The
// run state lives with each run, not here.
#pragma once

namespace sorvane {

class CSorvaneApp {
public:
    // Runs the main window modally; returns false so the program ends when it closes.
    bool InitInstance();
};

}  // namespace sorvane
