// SPDX-License-Identifier: GPL-3.0-or-later
// The demo's whole cycle in the main window: select the shop, download, check, let the
// marketplace shield one more item, check again, and keep a picture of the result.
#pragma once

#include <string>

namespace sorvane {

class MainWindow;

class DemoTour {
public:
    struct Options {
        std::string programDir;   // holds profile/, skin/, file/
        std::string catalogPath;  // the simulator's catalog file, rewritten between the checks
        std::string account;      // UTF-8
        std::string shieldId;     // the item the marketplace shields before the second check
        std::string screenshot;   // PNG path
    };

    explicit DemoTour(Options options) : m_options(std::move(options)) {}

    // False, with `error` set, when a step did not come out as the demo expects.
    bool Run(std::string& error);

private:
    bool WaitIdle(MainWindow& window, int seconds);
    bool ShieldOneMore(MainWindow& window, std::string& error);

    Options m_options;
};

}  // namespace sorvane
