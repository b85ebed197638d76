// SPDX-License-Identifier: GPL-3.0-or-later
// One executable for the window tests: they share one QApplication.
#include <QApplication>
#include <QTest>
#include <memory>

QObject* NewMainWindowTest();
QObject* NewProgressDlgTest();
QObject* NewEndToEndTest();
QObject* NewRunWindowTest();
QObject* NewRecordWindowTest();
QObject* NewWorkWindowTest();
QObject* NewHistoryChartTest();
QObject* NewResultsWindowTest();
QObject* NewAlertWindowTest();
QObject* NewSiteWindowTest();

// Each factory's object runs in turn under the one QApplication and is deleted before the next
// one. qExec returns its failure count, and any total above zero exits with 1.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int failed = 0;
    for (auto make : {NewMainWindowTest, NewProgressDlgTest, NewEndToEndTest, NewRunWindowTest,
                      NewRecordWindowTest, NewWorkWindowTest, NewHistoryChartTest,
                      NewResultsWindowTest, NewAlertWindowTest, NewSiteWindowTest}) {
        const std::unique_ptr<QObject> test(make());
        // Every object gets the same command-line arguments.
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
