// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/SorvaneApp.h"
#include "common/Version.h"

int main(int argc, char* argv[]) {
    // Before QApplication: these must answer on a machine without a display.
    switch (sorvane::CommandLine::Parse(argc, argv)) {
        case sorvane::CommandLine::Action::PrintVersion:
            std::fputs(sorvane::CommandLine::VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case sorvane::CommandLine::Action::PrintHelp:
            std::fputs(sorvane::CommandLine::HelpText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case sorvane::CommandLine::Action::Run:
            break;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    QApplication::setApplicationVersion(QString::fromLatin1(sorvane::config::kVersion));
    // Lets the desktop match the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.sorvane.Sorvane"));
    return sorvane::CSorvaneApp().Run();
}
