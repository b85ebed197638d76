// SPDX-License-Identifier: GPL-3.0-or-later
// The application: prepares what every window needs (font, Qt's own texts in Chinese, the
// data folder), shows the main window and runs until it closes. The run state lives with
// each run, not here.
#pragma once

#include <string>

namespace sorvane {

class CSorvaneApp {
public:
    // What Run returns when the site file was refused: the window never opened.
    static constexpr int kExitSiteRefused = 3;

    // Needs a QApplication. Returns the event loop's exit status once the main window has
    // closed and every run it started has been joined.
    int Run();

    // The main window on the given folders, until it closes; the same return.
    static int RunWindow(const std::string& dataDir, const std::string& resourceDir);

    // Qt's own buttons and dialogs (the save dialog) in Chinese; false when the system has
    // no translation of them installed, and they stay in English.
    static bool InstallQtTranslations();
};

}  // namespace sorvane
