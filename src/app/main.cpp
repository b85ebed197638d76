#include <QApplication>

#include "app/SorvaneApp.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sorvane"));
    // Ends the process when the main window closes.
    sorvane::CSorvaneApp theApp;
    theApp.InitInstance();
    return 0;
}
