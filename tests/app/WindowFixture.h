// SPDX-License-Identifier: GPL-3.0-or-later
// A program directory of its own for each window test, hooks that record the message boxes
// and opened links instead of showing or opening them, and the main window's parts found by
// their object names.
#pragma once

#include <QMetaType>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"
#include "support/MarketSimProcess.h"

class QComboBox;
class QDialog;
class QPushButton;
class QTableView;
class QWidget;

namespace sorvane {
class CheckController;
class DownloadController;
class ItemModel;
class ItemTable;
class MainWindow;
class ProgressDlg;
class ReportList;
}  // namespace sorvane

namespace sorvane::test {

class WindowFixture {
public:
    // withPage: whether file/load.html is staged.
    explicit WindowFixture(bool withPage = true);
    ~WindowFixture();

    const std::string& dir() const { return m_dir.path(); }
    std::string ProfileBytes() const;
    // Copies the skin we ship into the program directory.
    void StageSkin();

    void AddAccount(const std::string& name, const std::string& password,
                    const std::vector<ItemRecord>& items = {});
    // The main window, constructed and shown; closing it stops and joins its runs.
    std::unique_ptr<MainWindow> OpenWindow();

    std::vector<std::string> messages;  // GBK texts of the boxes shown
    std::vector<QUrl> opened;
    bool browserOpens = true;  // what the desktop's opener answers
    // Questions asked (GBK), and the answers to give in turn (true: the first button);
    // with none left, the first button.
    std::vector<std::string> questions;
    std::deque<bool> answers;
    // What a save dialog returns (empty: cancelled), and what it was offered.
    QString savePath;
    QString suggestedPath;
    // Called with each dialog of ours instead of running it.
    std::function<void(QDialog*)> onDialog;

private:
    TempDir m_dir;
};

// The main window's parts.
ReportList* Accounts(QWidget& window);
ItemTable* Items(QWidget& window);
ItemModel* Model(QWidget& window);
QPushButton* Button(QWidget& window, const char* name);
QComboBox* Filter(QWidget& window);
ProgressDlg* Progress(QWidget& window);
CheckController* Check(QWidget& window);
DownloadController* Download(QWidget& window);
QString StatusText(QWidget& window);
QString CurrentAccount(QWidget& window);

// Runs `answer` on the next modal dialog once its event loop is running and it is active;
// a dialog `answer` leaves open is cancelled.
void WhenModal(std::function<void(QDialog*)> answer);

// A left click on a button of the window.
void Click(QWidget* button);
// No run of the window is under way and its controls are back.
bool Idle(QWidget& window);

// Left click on a row (or, with row -1, on the empty space below the last row).
void ClickRow(QTableView* list, int row);
void DoubleClickRow(QTableView* list, int row);
// The account names (GBK), top to bottom.
std::vector<std::string> AccountNames(ReportList* list);
// A column's texts as shown, top to bottom.
QStringList ColumnTexts(ItemTable* list, int column);

// GBK bytes of a UTF-8 literal, and the text the windows show for it.
std::string G(const char* utf8);
QString Q(const char* utf8);

// Saves a picture of `window` as build/screenshots/<name>.png.
void SaveScreenshot(QWidget* window, const char* name);

}  // namespace sorvane::test

Q_DECLARE_METATYPE(std::string)

// Failure messages show GBK texts as readable UTF-8.
namespace QTest {
template <>
char* toString(const std::string& gbk);
template <>
char* toString(const std::vector<std::string>& gbk);
}  // namespace QTest
