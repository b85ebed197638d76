// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SorvaneApp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/DialogFont.h"
#include "app/MainWindow.h"
#include "app/UiHooks.h"
#include "common/AppPaths.h"
#include "common/CodePageConverter.h"
#include "common/ProgramDir.h"
#include "common/Settings.h"
#include "common/SettingsTexts.h"
#include "common/SiteLocator.h"
#include "notify/PasswordSwitch.h"

namespace sorvane {

namespace {

// Below a file that is no folder: nothing can ever be created there. The window runs on it
// when no data folder can be had, so its saves fail where they would otherwise land in the
// working folder.
constexpr const char* kNowhere = "/dev/null/sorvane/";

// For tests: the window starts, prepares its data, and closes at once; message boxes go to
// stderr instead of waiting for a click.
bool QuitAfterStart() {
    const char* value = std::getenv("SORVANE_QUIT_AFTER_START");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

const std::string& FolderProblemText() {
    static const std::string k = Utf8ToGbk("无法创建或写入用户资料文件夹：");
    return k;
}

const std::string& TemplateProblemText() {
    static const std::string k = Utf8ToGbk("找不到空白用户资料模板，请重新安装本程序：");
    return k;
}

const std::string& ReasonText() {
    static const std::string k = Utf8ToGbk("原因：");
    return k;
}

const std::string& ReadOnlyText() {
    static const std::string k = Utf8ToGbk("程序仍可使用，但添加的用户和下载的宝贝都无法保存！");
    return k;
}

// The window never runs on a site file it refused: it says why and ends.
std::string SiteRefusedMessage(const SiteFileError& error) {
    return Utf8ToGbk(error.Text() + "\n请改正站点文件后再启动本程序。");
}

std::string DataDirMessage(const DataDirError& error) {
    const bool templ = error.kind == DataDirError::Kind::Template;
    return (templ ? TemplateProblemText() : FolderProblemText()) + "\n" + Utf8ToGbk(error.path) +
           "\n" + ReasonText() + Utf8ToGbk(error.reason) + "\n" + ReadOnlyText();
}

}  // namespace

int CSorvaneApp::Run() {
    // Message boxes and menus get the dialogs' face too.
    QApplication::setFont(DialogFont(9));
    InstallQtTranslations();

    if (QuitAfterStart()) {
        UiHooks::SetMessageHook([](QWidget*, const std::string& gbkText) {
            std::fprintf(stderr, "sorvane: message box: %s\n", GbkToUtf8(gbkText).c_str());
        });
    }

    AppPaths paths = ResolveAppPaths(GetProgramDir());
    SiteFileError siteError;
    if (!SiteLocator::Load("", paths, siteError)) {
        UiHooks::ShowMessage(nullptr, SiteRefusedMessage(siteError));
        return kExitSiteRefused;
    }
    DataDirError problem;
    if (!PrepareDataDir(paths, problem)) {
        // Still start: the lists show what can be read, and every save is refused with the
        // usual message.
        UiHooks::ShowMessage(nullptr, DataDirMessage(problem));
        if (paths.dataDir.empty()) paths.dataDir = kNowhere;
    }
    Settings settings;
    if (!settings.Load(paths.SettingsPath()))
        UiHooks::ShowMessage(nullptr, settings.Error() + TextSettingsDefaultsUsed());
    UseSettings(settings);
    // A password still in a file while the keyring is chosen goes there now.
    std::string keyringError;
    if (!PasswordSwitch::Follow(paths.dataDir, paths.SettingsPath(), keyringError))
        UiHooks::ShowMessage(nullptr, keyringError);
    return RunWindow(paths.dataDir, paths.resourceDir);
}

bool CSorvaneApp::InstallQtTranslations() {
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

int CSorvaneApp::RunWindow(const std::string& dataDir, const std::string& resourceDir) {
    MainWindow window(dataDir, resourceDir);
    if (QuitAfterStart()) QTimer::singleShot(0, &window, &QWidget::close);
    window.show();
    // The program lives exactly as long as the main window (the last window closed ends the
    // loop): closing it has stopped and joined every run, and the window's history commits
    // what waits as it goes, so nothing runs or waits when this returns.
    return QApplication::exec();
}

}  // namespace sorvane
