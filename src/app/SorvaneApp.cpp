#include "common/SorvaneApp.h"

#include <QDialog>

namespace sorvane {

bool CSorvaneApp::InitInstance() {
    // Placeholder main window until the real one lands: a fixed-size empty dialog.
    QDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Sorvane 1.1"));
    dlg.setFixedSize(696, 426);
    dlg.exec();
    return false;
}

}  // namespace sorvane
