// SPDX-License-Identifier: GPL-3.0-or-later
// A program directory of its own for each window test, and hooks that record the message
// boxes and opened links instead of showing or opening them.
#pragma once

#include <QMetaType>
#include <QTest>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"
#include "support/MarketSimProcess.h"

class QDialog;
class QTableView;
class QWidget;

namespace sorvane {
class CSorvaneDlg;
class ItemTable;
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
    // The main window, constructed and shown; waits for its workers when destroyed.
    std::unique_ptr<CSorvaneDlg> OpenWindow();

    std::vector<std::string> messages;  // GBK texts of the boxes shown
    std::vector<QUrl> opened;
    // Questions asked (GBK), and the answers to give in turn (true: the first button);
    // with none left, the first button.
    std::vector<std::string> questions;
    std::deque<bool> answers;
    // What a save dialog returns (empty: cancelled).
    QString savePath;
    // Called with each dialog of ours instead of running it.
    std::function<void(QDialog*)> onDialog;

private:
    TempDir m_dir;
};

// Runs `answer` on the next modal dialog once its event loop is running.
void WhenModal(std::function<void(QDialog*)> answer);

// A left click on a button of the window.
void Click(QWidget* button);
// No worker of the window runs and its controls are back.
bool Idle(CSorvaneDlg& window);

// Left click on a row (or, with row -1, on the empty space below the last row).
void ClickRow(QTableView* list, int row);
void DoubleClickRow(QTableView* list, int row);
std::vector<std::string> ColumnTexts(ReportList* list, int column);
std::vector<std::string> ColumnTexts(ItemTable* list, int column);

// GBK bytes of a UTF-8 literal.
std::string G(const char* utf8);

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
