// SPDX-License-Identifier: GPL-3.0-or-later
// Check runs and downloads in the real main window against the simulator: a run's results
// land only on its own list, a run that cannot start leaves nothing disabled, and closing
// the window mid-check stops the run, keeps its history and returns from the event loop.
#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/AccountPanel.h"
#include "app/AppTexts.h"
#include "app/CheckController.h"
#include "app/DownloadController.h"
#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ProgressDlg.h"
#include "app/ReportList.h"
#include "app/SorvaneApp.h"
#include "app/WindowFixture.h"
#include "profile/ProfileStore.h"
#include "record/HistoryStore.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Two shops: one item of slowshop whose search takes its time, three of fastshop.
std::string TwoShops() {
    return R"({
  "sellers": [
    {"name": "slowshop", "password": "pw", "items": [{"id": "8100001", "title": "Slow Lamp"}]},
    {"name": "fastshop", "password": "pw", "items": [
      {"id": "8200001", "title": "Fast Cup"}, {"id": "8200002", "title": "Fast Mug"},
      {"id": "8200003", "title": "Fast Jar"}]}],
  "faults": [{"path": "/search", "query": "Slow", "latency_ms": 1500}]
})";
}

// One shop of `count` items on list pages of 10, every page and search `latencyMs` slow.
std::string SlowShop(int count, int latencyMs) {
    std::string items;
    for (int i = 0; i < count; ++i)
        items += std::string(i ? "," : "") + R"({"id": ")" + std::to_string(8300000 + i) +
                 R"(", "title": "Slow Item )" + std::to_string(i) + R"("})";
    return R"({"list_page_size": 10, "sellers": [{"name": "slowshop", "password": "pw",
      "items": [)" +
           items + R"(]}], "faults": [
      {"path": "/auction/goods/goods_on_sale.htm", "latency_ms": )" +
           std::to_string(latencyMs) + R"(},
      {"path": "/search", "latency_ms": )" +
           std::to_string(latencyMs) + "}]}";
}

std::vector<ItemRecord> SlowItems(int count) {
    std::vector<ItemRecord> items;
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(8300000 + i);
        items.push_back(
            {"Slow Item " + std::to_string(i), "http://item.market.test/item.htm?id=" + id, id});
    }
    return items;
}

// The first column of the first row of `sql` on the history file, as text.
std::string HistoryValue(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

// The count the filter's current entry gives, from "名称 (N)".
int ShownCount(QComboBox* filter) {
    const QString text = filter->currentText();
    const int open = text.lastIndexOf(QLatin1Char('('));
    return text.mid(open + 1, text.size() - open - 2).toInt();
}

}  // namespace

class RunWindowTest : public QObject {
    Q_OBJECT

private slots:
    void aRunWritesOnlyOntoItsOwnList() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, TwoShops()));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("fastshop", "pw");
        f.AddAccount("slowshop", "pw",
                     {{"Slow Lamp", "http://item.market.test/item.htm?id=8100001", "8100001"}});
        auto w = f.OpenWindow();
        Check(*w)->Options().pause = std::chrono::milliseconds(0);

        // The list shows the last added on top: slowshop, then fastshop.
        ClickRow(Accounts(*w), 0);
        QCOMPARE(CurrentAccount(*w), QStringLiteral("slowshop"));
        Click(Button(*w, "startCheck"));
        // While the one row is searched the accounts cannot change, although two of the
        // three workers have already found nothing left to take.
        QTest::qWait(300);
        QVERIFY(!Accounts(*w)->isEnabled());
        QVERIFY(!Button(*w, "download")->isEnabled());
        ClickRow(Accounts(*w), 1);
        QCOMPARE(CurrentAccount(*w), QStringLiteral("slowshop"));

        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        QCOMPARE(Model(*w)->CellText(0, kColStatus), Q("状态正常"));
        // The status line leads with 检测完毕！ and goes on with the counts.
        QVERIFY(StatusText(*w).startsWith(Q("检测完毕！掉出搜索0个")));

        // A filter left on does not hide the download's rows.
        Filter(*w)->setCurrentIndex(1);
        ClickRow(Accounts(*w), 1);
        Filter(*w)->setCurrentIndex(1);
        Click(Button(*w, "download"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        QCOMPARE(Filter(*w)->currentIndex(), 0);
        QCOMPARE(Items(*w)->rowCount(), 3);
        QCOMPARE(ColumnTexts(Items(*w), kColStatus), QStringList(3));
    }

    void aRunThatCannotStartGivesTheControlsBack() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", {{"cup", "http://item.market.test/item.htm?id=1", "1"}});
        auto w = f.OpenWindow();
        Check(*w)->SetLauncher([](std::function<void()>) { return std::thread(); });
        Download(*w)->SetLauncher([](std::function<void()>) { return std::thread(); });
        ClickRow(Accounts(*w), 0);

        Click(Button(*w, "download"));
        QVERIFY(!Progress(*w)->isVisible());
        QVERIFY(Button(*w, "download")->isEnabled());
        QVERIFY(!Download(*w)->Running());
        // The stored list is back on screen.
        QCOMPARE(Items(*w)->rowCount(), 1);

        Click(Button(*w, "startCheck"));
        QVERIFY(Button(*w, "startCheck")->isEnabled());
        QVERIFY(Accounts(*w)->isEnabled());
        QVERIFY(!Check(*w)->Running());
    }

    // The filter's count matches the rows it shows while a download and a check run, and
    // the download's end is told as soon as its last page is read.
    void countsFollowTheRunsAndTheEndComesAtOnce() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, SlowShop(30, 300)));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("slowshop", "pw");
        auto w = f.OpenWindow();
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        ClickRow(Accounts(*w), 0);
        QElapsedTimer lastPage;
        connect(Download(*w), &DownloadController::ProgressText, this, [&](const QString& text) {
            if (text.contains(Q("第4页"))) lastPage.start();
        });
        Click(Button(*w, "download"));
        QTRY_VERIFY_WITH_TIMEOUT(Items(*w)->rowCount() > 0 && Download(*w)->Running(), 20000);
        QTRY_COMPARE(ShownCount(Filter(*w)), Items(*w)->rowCount());
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        // Page 4 is the empty one after the last: the end follows its read, not a wait.
        QVERIFY(lastPage.isValid());
        QVERIFY2(lastPage.elapsed() < 1500, qPrintable(QString::number(lastPage.elapsed())));
        QCOMPARE(Items(*w)->rowCount(), 30);
        QCOMPARE(Filter(*w)->itemText(0), Q("全部 (30)"));

        Click(Button(*w, "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Model(*w)->VerdictCounts()[1] >= 3, 20000);
        Filter(*w)->setCurrentIndex(Filter(*w)->count() - 1);  // 正常, the last entry
        QVERIFY(Check(*w)->Running());
        QTRY_VERIFY(ShownCount(Filter(*w)) > 3 && ShownCount(Filter(*w)) < 30);
        QTRY_COMPARE(Items(*w)->rowCount(), ShownCount(Filter(*w)));
        Click(Button(*w, "stopCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        // Stopped: the same counts, after a separator.
        QVERIFY2(StatusText(*w).startsWith(Q("停止检测！掉出搜索0个")), qPrintable(StatusText(*w)));
        QVERIFY(StatusText(*w).contains(Q("，未检测")));
    }

    // A download whose items the profile does not take keeps them in sight and says so.
    void rowsThatCouldNotBeStoredStayShown() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, SlowShop(5, 400)));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("slowshop", "pw");
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        Click(Button(*w, "download"));
        // The account goes from the file behind the window's back before the list comes.
        QVERIFY(ProfileStore(f.dir()).RemoveShopkeeper("slowshop") == 1);
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        QCOMPARE(Items(*w)->rowCount(), 5);
        QCOMPARE(StatusText(*w), GbkToQString(ItemsNotStoredText(5)));
    }

    // Closing mid-check: the run is stopped and joined, its history is whole, and the event
    // loop returns.
    void closingMidCheckReturnsFromTheLoop() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, SlowShop(12, 2000)));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("slowshop", "pw", SlowItems(12));
        QElapsedTimer closing;
        bool closed = false;
        bool checking = false;
        QTimer::singleShot(0, [&] {
            MainWindow* w = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* main = qobject_cast<MainWindow*>(top)) w = main;
            if (w == nullptr) return;
            Check(*w)->Options().pause = std::chrono::milliseconds(0);
            ClickRow(Accounts(*w), 0);
            Click(Button(*w, "startCheck"));
            checking = Check(*w)->Running();
            QTest::qWait(300);  // every worker is in a search
            closing.start();
            // Closed whatever happened above, so the loop below always returns.
            closed = w->close();
        });
        const int status = CSorvaneApp::RunWindow(f.dir(), f.dir());
        QCOMPARE(status, 0);
        QVERIFY(checking);
        QVERIFY(closed);
        // The searches on their way were cut short, not waited out.
        QVERIFY2(closing.elapsed() < 1500, qPrintable(QString::number(closing.elapsed())));
        const std::string db = f.dir() + "profile/" + HistoryStore::kFileName;
        QCOMPARE(HistoryValue(db, "SELECT count(*) || ' ' || min(outcome) FROM runs"),
                 std::string("1 stopped"));
        QCOMPARE(HistoryValue(db, "PRAGMA integrity_check"), std::string("ok"));
    }
};

QObject* NewRunWindowTest() { return new RunWindowTest; }

#include "RunWindowTest.moc"
