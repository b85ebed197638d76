// SPDX-License-Identifier: GPL-3.0-or-later
// demo-tour PROGRAM_DIR CATALOG ACCOUNT SHIELD_ID SCREENSHOT
#include <QApplication>
#include <cstdio>

#include "DemoTour.h"
#include "app/DialogFont.h"

int main(int argc, char* argv[]) {
    // Exactly five arguments are required. A wrong count exits with 2, which is kept apart from
    // the 1 returned by a failed tour.
    if (argc != 6) {
        std::fprintf(stderr, "usage: demo-tour PROGRAM_DIR CATALOG ACCOUNT SHIELD_ID SCREENSHOT\n");
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setFont(sorvane::DialogFont(9));
    // The arguments fill Options in declaration order: programDir, catalogPath, account, shieldId,
    // screenshot.
    sorvane::DemoTour tour({argv[1], argv[2], argv[3], argv[4], argv[5]});
    std::string error;
    if (!tour.Run(error)) {
        std::fprintf(stderr, "demo-tour: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
