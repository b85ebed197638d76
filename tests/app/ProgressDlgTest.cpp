// SPDX-License-Identifier: GPL-3.0-or-later
// The progress window: hidden at first, shown on top, and Cancel only asks the worker to stop.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <atomic>

#include "app/ProgressDlg.h"
#include "app/WindowFixture.h"

using namespace sorvane;
using namespace sorvane::test;

class ProgressDlgTest : public QObject {
    Q_OBJECT

private slots:
    void cancelOnlyClearsTheFlag_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << QStringLiteral("button");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void cancelOnlyClearsTheFlag() {
        QFETCH(QString, how);
        WindowFixture f;
        std::atomic<bool> downloading{true};
        // The first argument is the cancel callback; here it clears downloading so the test can
        // see whether cancel ran.
        ProgressDlg dlg([&] { downloading = false; }, f.dir());
        QVERIFY(!dlg.isVisible());
        dlg.ShowProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
        dlg.SetProgressText(Q("正在下载第1页信息..."));

        // The Cancel button, Esc and the window's close box must each run the callback and nothing
        // more.
        if (how == "button")
            QTest::mouseClick(dlg.findChild<QPushButton*>("cancel"), Qt::LeftButton);
        if (how == "esc") QTest::keyClick(&dlg, Qt::Key_Escape);
        // Closing through the window handle acts as the close box does.
        if (how == "close") dlg.windowHandle()->close();

        QVERIFY(!downloading);
        // Cancel leaves the window open and the text as it was; only the worker hides it.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.ProgressText(), Q("正在下载第1页信息..."));

        // Hiding belongs to the worker and leaves the flag as it finds it.
        downloading = true;
        dlg.HideProgress();
        QVERIFY(!dlg.isVisible());
        QVERIFY(downloading);
    }

    void showsThePageAndABusyBar_data() {
        QTest::addColumn<bool>("withPage");
        QTest::newRow("page present") << true;
        QTest::newRow("page missing") << false;
    }
    void showsThePageAndABusyBar() {
        QFETCH(bool, withPage);
        WindowFixture f(withPage);
        // An empty callback: this test never cancels.
        ProgressDlg dlg({}, f.dir());
        // With the page present the URL is file/load.html under the fixture directory and the
        // browser shows its text; missing, both the URL and the text are empty.
        const QUrl expected =
            withPage ? QUrl::fromLocalFile(QString::fromStdString(f.dir() + "file/load.html"))
                     : QUrl();
        QCOMPARE(dlg.PageUrl(), expected);
        auto* page = dlg.findChild<QTextBrowser*>("page");
        QCOMPARE(page->toPlainText().isEmpty(), !withPage);
        auto* busy = dlg.findChild<QProgressBar*>("busy");
        QCOMPARE(busy->minimum(), 0);
        // Minimum and maximum both 0 make QProgressBar show a busy indicator instead of a
        // percentage.
        QCOMPARE(busy->maximum(), 0);
        // The rest works the same either way.
        dlg.ShowProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.SetProgressText(QStringLiteral("abc"));
        QCOMPARE(dlg.findChild<QLabel*>("text")->text(), QStringLiteral("abc"));
    }
};

// Returns a new test instance on each call; this file has no main of its own.
QObject* NewProgressDlgTest() { return new ProgressDlgTest; }

#include "ProgressDlgTest.moc"
