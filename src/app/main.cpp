#include "common/SorvaneApp.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    sorvane::theApp.InitInstance();
    return 0;
}
