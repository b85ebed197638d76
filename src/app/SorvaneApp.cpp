#include "app/SorvaneApp.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/DialogFont.h"
#include "app/SorvaneDlg.h"
#include "common/AppPaths.h"
#include "common/ProgramDir.h"

namespace sorvane {

bool CSorvaneApp::InitInstance() {
    // Message boxes and menus get the dialogs' face too.
    QApplication::setFont(DialogFont(9));

    const AppPaths paths = ResolveAppPaths(GetProgramDir());
    CSorvaneDlg dlg(paths.dataDir, paths.resourceDir);
    dlg.exec();

    // The program lives exactly as long as the main window. A download or check worker may
    // still hold the window: end the process here, before the window or any static object
    // is destroyed under it. Every save is atomic, so no file is left torn.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace sorvane
