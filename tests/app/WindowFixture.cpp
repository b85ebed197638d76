// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/CheckController.h"
#include "app/DownloadController.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ProgressDlg.h"
#include "app/ReportList.h"
#include "app/UiHooks.h"
#include "common/CodePageConverter.h"
#include "profile/ProfileStore.h"

namespace sorvane::test {

// Stages the profile data, and optionally the load page, in the fixture's own directory. It then
// installs hooks that capture `this`, so the fixture must outlive any window that triggers them.
WindowFixture::WindowFixture(bool withPage) {
    std::filesystem::create_directories(dir() + "profile");
    WriteFile(dir() + "profile/baobei.data",
              ReadFile(std::string(SORVANE_RESOURCES_DIR) + "/profile/baobei.data"));
    if (withPage) {
        std::filesystem::create_directories(dir() + "file");
        WriteFile(dir() + "file/load.html",
                  ReadFile(std::string(SORVANE_RESOURCES_DIR) + "/file/load.html"));
    }
    // Message boxes are not shown; their texts are only recorded in order.
    UiHooks::SetMessageHook(
        [this](QWidget*, const std::string& text) { messages.push_back(text); });
    UiHooks::SetOpenUrlHook([this](const QUrl& url) {
        opened.push_back(url);
        return browserOpens;
    });
    // Each question is recorded, then answered from the front of `answers`. Once the queue is
    // empty, every answer is true.
    UiHooks::SetAskHook([this](QWidget*, const std::string& text, const QString&, const QString&) {
        questions.push_back(text);
        if (answers.empty()) return true;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    });
    // Records the offered path and returns `savePath` unchanged, whatever the window suggested.
    UiHooks::SetSavePathHook([this](QWidget*, const QString& suggested) {
        suggestedPath = suggested;
        return savePath;
    });
    // Without an `onDialog` handler, the dialog is only passed to this hook and nothing is done
    // with it.
    UiHooks::SetDialogHook([this](QDialog* dialog) {
        if (onDialog) onDialog(dialog);
    });
}

// Clears every hook so that a later test cannot call into this destroyed fixture. It also resets
// the application-wide style sheet, so one test's styling does not carry into the next.
WindowFixture::~WindowFixture() {
    UiHooks::SetMessageHook(nullptr);
    UiHooks::SetOpenUrlHook(nullptr);
    UiHooks::SetAskHook(nullptr);
    UiHooks::SetSavePathHook(nullptr);
    UiHooks::SetDialogHook(nullptr);
    qApp->setStyleSheet(QString());
}

std::string WindowFixture::ProfileBytes() const { return ReadFile(dir() + "profile/baobei.data"); }

void WindowFixture::StageSkin() {
    std::filesystem::create_directories(dir() + "skin");
    WriteFile(dir() + "skin/QQ2008.she",
              ReadFile(std::string(SORVANE_RESOURCES_DIR) + "/skin/QQ2008.she"));
}

// Writes the account straight into the staged profile through ProfileStore, before any window
// reads it. A failed QVERIFY or QCOMPARE returns only from this function, so the calling test goes
// on.
void WindowFixture::AddAccount(const std::string& name, const std::string& password,
                               const std::vector<ItemRecord>& items) {
    ProfileStore store(dir());
    QVERIFY(store.AddShopkeeper(name, password));
    for (const ItemRecord& item : items) QCOMPARE(store.AppendItem(name, item), StoreResult::Ok);
}

// The window is given the fixture directory for both of its directory arguments. If the window is
// never exposed, this only warns, and the test carries on.
std::unique_ptr<MainWindow> WindowFixture::OpenWindow() {
    auto window = std::make_unique<MainWindow>(dir(), dir());
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) qWarning("main window not exposed");
    return window;
}

namespace {

// Finds a part by its object name. A missing part stops the whole test run through qFatal, instead
// of returning null.
template <typename T>
T* Part(QWidget& window, const char* name) {
    T* part = window.findChild<T*>(QLatin1String(name));
    if (part == nullptr) qFatal("the main window has no %s", name);
    return part;
}

// Finds the first child of type T, without regard to its name, for parts of which the window is
// expected to have one.
template <typename T>
T* Only(QWidget& window) {
    T* part = window.findChild<T*>();
    if (part == nullptr) qFatal("the main window has no such part");
    return part;
}

// Any negative row gives a point 5 px from the left edge and 3 px above the viewport's bottom.
// That space is empty only when the rows do not fill the view. Otherwise the point is the centre
// of the row's first cell.
QPoint RowPoint(QTableView* list, int row) {
    if (row < 0) return QPoint(5, list->viewport()->height() - 3);
    return list->visualRect(list->model()->index(row, 0)).center();
}

}  // namespace

ReportList* Accounts(QWidget& window) { return Part<ReportList>(window, "accounts"); }
ItemTable* Items(QWidget& window) { return Part<ItemTable>(window, "items"); }
ItemModel* Model(QWidget& window) { return Items(window)->Items(); }
QPushButton* Button(QWidget& window, const char* name) { return Part<QPushButton>(window, name); }
QComboBox* Filter(QWidget& window) { return Part<QComboBox>(window, "filter"); }
ProgressDlg* Progress(QWidget& window) { return Only<ProgressDlg>(window); }
CheckController* Check(QWidget& window) { return Only<CheckController>(window); }
DownloadController* Download(QWidget& window) { return Only<DownloadController>(window); }
QString StatusText(QWidget& window) { return Part<QLabel>(window, "statusLine")->text(); }
QString CurrentAccount(QWidget& window) {
    return Part<QLineEdit>(window, "currentAccount")->text();
}

// The 5 ms timer has no parent. It is stopped and deleted only once a modal QDialog is active, so
// `answer` runs at most once, and the timer keeps polling until a dialog appears.
void WhenModal(std::function<void(QDialog*)> answer) {
    // Polls, because the dialog's exec() starts only after the click that opens it returns.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        timer->stop();
        timer->deleteLater();
        // The dialog takes its keys only once it is the active window.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog)) qWarning("dialog not active");
        // The guard turns null if `answer` destroys the dialog, so the reject below is skipped.
        const QPointer<QDialog> guard(dialog);
        answer(dialog);
        // A check that failed inside `answer` must not leave the test waiting on the box.
        if (guard && guard->isVisible()) guard->reject();
    });
    timer->start();
}

void Click(QWidget* button) {
    QTest::mouseClick(static_cast<QPushButton*>(button), Qt::LeftButton);
}

// The window counts as idle only when both controllers have stopped and the download button is
// enabled again.
bool Idle(QWidget& window) {
    return !Check(window)->Running() && !Download(window)->Running() &&
           Button(window, "download")->isEnabled();
}

void ClickRow(QTableView* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list, row));
}

// A single click at the same point comes first, so the row is selected before the double click, as
// a real mouse would do it.
void DoubleClickRow(QTableView* list, int row) {
    const QPoint at = RowPoint(list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

std::vector<std::string> AccountNames(ReportList* list) {
    std::vector<std::string> names;
    // Names come back in row order as GBK bytes, ready for comparison with G literals.
    for (int row = 0; row < list->rowCount(); ++row) names.push_back(list->Name(row));
    return names;
}

QStringList ColumnTexts(ItemTable* list, int column) {
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row) texts << list->CellText(row, column);
    return texts;
}

std::string G(const char* utf8) { return Utf8ToGbk(utf8); }
QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

void SaveScreenshot(QWidget* window, const char* name) {
    QDir().mkpath(QStringLiteral(SORVANE_SCREENSHOT_DIR));
    // `name` is used as the file name unchanged, so the same name overwrites an earlier picture.
    const QString path = QStringLiteral(SORVANE_SCREENSHOT_DIR "/%1.png").arg(name);
    if (!window->grab().save(path)) qWarning("could not save %s", qPrintable(path));
}

}  // namespace sorvane::test

namespace QTest {

// QTest prints failure values through these specialisations. The result is allocated by qstrdup,
// and the caller frees it. GBK bytes are converted to UTF-8 and quoted.
template <>
char* toString(const std::string& gbk) {
    return qstrdup(("\"" + sorvane::GbkToUtf8(gbk) + "\"").c_str());
}

template <>
char* toString(const std::vector<std::string>& gbk) {
    std::string joined = "[";
    for (const std::string& s : gbk)
        joined += (joined.size() > 1 ? ", \"" : "\"") + sorvane::GbkToUtf8(s) + "\"";
    return qstrdup((joined + "]").c_str());
}

}  // namespace QTest
