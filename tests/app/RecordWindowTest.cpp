// SPDX-License-Identifier: GPL-3.0-or-later
// The check run as a record in the window: where each item was found, what it was last
// time, a re-check of the failures, the export and the evidence, over two runs with an item
// shielded between them.
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "app/AccountPanel.h"
#include "app/CheckController.h"
#include "app/GbkText.h"
#include "app/ItemHistoryDlg.h"
#include "app/ItemModel.h"
#include "app/ItemPanel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowFixture.h"
#include "common/CodePageConverter.h"
#include "record/HistoryStore.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Four items: the second goes out of the search between the runs; the fourth's search
// fails until the fault is lifted. Forty other shops' lamps put the third on page 2.
std::string Catalog(bool secondShielded, bool fourthFails) {
    std::string filler;
    for (int i = 0; i < 40; ++i)
        filler += std::string(i ? "," : "") + R"({"id": ")" + std::to_string(9900000 + i) +
                  R"(", "title": "Other Desk Lamp )" + std::to_string(i) + R"("})";
    return std::string(R"({"sellers": [{"name": "recshop", "password": "pw", "items": [
      {"id": "9100001", "title": "Record Cup"},
      {"id": "9100002", "title": "Record Mug", "shielded": )") +
           (secondShielded ? "true" : "false") + R"(},
      {"id": "9100003", "title": "Desk Lamp"},
      {"id": "9100004", "title": "Flaky Jar"}]}],
      "filler": [)" +
           filler + R"(],
      "faults": [)" +
           (fourthFails ? R"({"path": "/search", "query": "Flaky", "status": 500})" : "") + "]}";
}

std::vector<ItemRecord> Items() {
    std::vector<ItemRecord> items;
    for (const char* id : {"9100004", "9100003", "9100002", "9100001"})
        items.push_back({"", std::string("http://item.market.test/item.htm?id=") + id, id});
    items[0].name = "Flaky Jar";
    items[1].name = "Desk Lamp";
    items[2].name = "Record Mug";
    items[3].name = "Record Cup";
    return items;
}

// The model row of the item with this ID.
int RowOf(MainWindow& w, const std::string& id) {
    for (int row = 0; row < Model(w)->rowCount(); ++row)
        if (Model(w)->Row(row).item.id == id) return row;
    return -1;
}

}  // namespace

class RecordWindowTest : public QObject {
    Q_OBJECT

private slots:
    void twoRunsAnItemDropsOut() {
        TempDir simDir;
        const std::string catalog = simDir.path() + "catalog.json";
        QVERIFY(WriteFile(catalog, Catalog(false, true)));
        MarketSimProcess sim({"--catalog", catalog});
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.StageSkin();
        f.AddAccount("recshop", "pw", Items());
        auto w = f.OpenWindow();
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        ClickRow(Accounts(*w), 0);
        QCOMPARE(Items(*w)->rowCount(), 4);

        Click(Button(*w, "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        const int cup = RowOf(*w, "9100001");
        const int mug = RowOf(*w, "9100002");
        const int lamp = RowOf(*w, "9100003");
        const int jar = RowOf(*w, "9100004");
        QCOMPARE(Model(*w)->CellText(cup, kColStatus), Q("状态正常"));
        QCOMPARE(Model(*w)->CellText(cup, kColPosition), Q("第1页第1位"));
        QCOMPARE(Model(*w)->CellText(lamp, kColPosition), Q("第2页第1位"));
        QCOMPARE(Model(*w)->CellText(jar, kColStatus), Q("检测失败"));
        QCOMPARE(Model(*w)->CellText(jar, kColPosition), QString());
        QCOMPARE(Model(*w)->CellText(mug, kColPrevious), QString());
        // The failed row says why, as the history keeps it; a row that did not fail is quiet.
        auto tip = [&](int row, int column) {
            return Model(*w)->data(Model(*w)->index(row, column), Qt::ToolTipRole).toString();
        };
        QCOMPARE(tip(jar, kColStatus), Q("搜索网站出错（HTTP 500）"));
        QCOMPARE(tip(jar, kColName), Q("Flaky Jar\n搜索网站出错（HTTP 500）"));
        QCOMPARE(tip(cup, kColStatus), QString());

        // The site changes: the mug goes out of the search, the jar's search recovers.
        QVERIFY(WriteFile(catalog, Catalog(true, false)));
        QTest::qWait(50);
        Click(Button(*w, "recheckFailed"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(Model(*w)->CellText(jar, kColStatus), Q("状态正常"));
        QCOMPARE(Model(*w)->CellText(mug, kColStatus), Q("状态正常"));  // not checked again

        // The jar's search fails once more for the whole check.
        QVERIFY(WriteFile(catalog, Catalog(true, true)));
        QTest::qWait(50);
        Click(Button(*w, "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(Model(*w)->CellText(mug, kColStatus), Q("该宝贝可能被屏蔽！"));
        QCOMPARE(Model(*w)->CellText(mug, kColPrevious), Q("状态正常"));
        QVERIFY(Model(*w)->Row(mug).Dropped());
        QVERIFY(!Model(*w)->Row(cup).Dropped());
        // The dropped row is painted red, in every column.
        const QColor red = Model(*w)
                               ->data(Model(*w)->index(mug, kColName), Qt::ForegroundRole)
                               .value<QBrush>()
                               .color();
        QCOMPARE(red, QColor(0xC6, 0x28, 0x28));
        const QString status = StatusText(*w);
        QVERIFY(status.startsWith(Q("检测完毕！")));
        QVERIFY2(status.contains(Q("掉出搜索1个，恢复0个")), qPrintable(status));
        SaveScreenshot(w.get(), "main-dropped-out");

        // The evidence of the miss is kept and opens from the row's menu.
        const std::string evidence = Model(*w)->Row(mug).evidence;
        QVERIFY(std::filesystem::exists(evidence));
        QVERIFY(evidence.find(f.dir() + "profile/evidence/9100002-") == 0);
        w->findChild<ItemPanel*>()->OnOpenEvidence(mug);
        QCOMPARE(f.opened.back(), QUrl::fromLocalFile(QString::fromStdString(evidence)));

        // A re-check of the failed rows leaves the drop of the others in sight.
        QCOMPARE(Model(*w)->CellText(jar, kColStatus), Q("检测失败"));
        QVERIFY(WriteFile(catalog, Catalog(true, false)));
        QTest::qWait(50);
        Click(Button(*w, "recheckFailed"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(Model(*w)->CellText(jar, kColStatus), Q("状态正常"));
        QVERIFY(Model(*w)->Row(mug).Dropped());

        // The item's history, newest first.
        int historyRows = 0;
        QString newest;
        f.onDialog = [&](QDialog* d) {
            auto* dlg = qobject_cast<ItemHistoryDlg*>(d);
            historyRows = dlg->Table()->rowCount();
            newest = dlg->Table()->item(0, 1)->text();
        };
        w->findChild<ItemPanel*>()->OnItemHistory(mug);
        QCOMPARE(historyRows, 2);
        QCOMPARE(newest, QString::fromUtf8("该宝贝可能被屏蔽！"));

        // Three runs are on record, the last with the mug shielded after a normal one.
        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        const auto entries = history.ItemHistory("recshop", "9100002");
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(entries[0].verdict, Verdict::Shielded);
        QCOMPARE(entries[1].verdict, Verdict::Normal);
        for (const HistoryRun& run : history.Runs("recshop"))
            QCOMPARE(run.trigger, std::string("window"));

        // The export holds what the window shows, in UTF-8 with a byte-order mark.
        // The export offers the documents folder first, then the folder used last.
        f.savePath = QString::fromStdString(f.dir() + "results.csv");
        Click(Button(*w, "export"));
        QCOMPARE(f.suggestedPath,
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .filePath(QStringLiteral("results.csv")));
        const std::string csv = ReadFile(f.dir() + "results.csv");
        QVERIFY(csv.rfind("\xEF\xBB\xBF"
                          "宝贝名,宝贝状态,宝贝ID,宝贝连接,搜索位置,排名变化,上次状态,检测时间\r\n",
                          0) == 0);
        QVERIFY(csv.find("Record Mug,该宝贝可能被屏蔽！,9100002,"
                         "http://item.market.test/item.htm?id=9100002,,,状态正常,") !=
                std::string::npos);
        QVERIFY(csv.find("Desk Lamp,状态正常,9100003,http://item.market.test/item.htm?id=9100003,"
                         "第2页第1位,持平,状态正常,") != std::string::npos);

        f.savePath.clear();
        Click(Button(*w, "export"));
        QCOMPARE(f.suggestedPath,
                 QDir(QString::fromStdString(f.dir())).filePath(QStringLiteral("results.csv")));

        // Leaving the account and coming back shows the latest verdict of each item, and
        // the one before it.
        f.AddAccount("another", "pw");
        w->findChild<AccountPanel*>()->Refill();
        ClickRow(Accounts(*w), 0);
        QCOMPARE(Items(*w)->rowCount(), 0);
        ClickRow(Accounts(*w), 1);
        QTRY_COMPARE(Model(*w)->CellText(RowOf(*w, "9100002"), kColStatus),
                     Q("该宝贝可能被屏蔽！"));
        QCOMPARE(Model(*w)->CellText(RowOf(*w, "9100002"), kColPrevious), Q("状态正常"));

        // An export at once, before the last results are shown, still holds them.
        ClickRow(Accounts(*w), 0);
        ClickRow(Accounts(*w), 1);
        f.savePath = QString::fromStdString(f.dir() + "at-once.csv");
        Click(Button(*w, "export"));
        QVERIFY(ReadFile(f.dir() + "at-once.csv").find("Record Mug,该宝贝可能被屏蔽！,9100002") !=
                std::string::npos);
    }
};

QObject* NewRecordWindowTest() { return new RecordWindowTest; }

#include "RecordWindowTest.moc"
