// SPDX-License-Identifier: GPL-3.0-or-later
// The check run as a record in the window: where each item was found, what it was last
// time, a re-check of the failures, the export and the evidence, over two runs with an item
// shielded between them.
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "app/ControlIds.h"
#include "app/ItemHistoryDlg.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/ReportList.h"
#include "app/SorvaneDlg.h"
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
int RowOf(CSorvaneDlg& w, const std::string& id) {
    for (int row = 0; row < w.Items()->rowCount(); ++row)
        if (w.Items()->Row(row).item.id == id) return row;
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
        w->CheckSettings().pause = std::chrono::milliseconds(0);
        ClickRow(w->ShopkeeperList(), 0);
        QCOMPARE(w->ItemList()->rowCount(), 4);

        Click(w->Control(kStartCheckButton));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        const int cup = RowOf(*w, "9100001");
        const int mug = RowOf(*w, "9100002");
        const int lamp = RowOf(*w, "9100003");
        const int jar = RowOf(*w, "9100004");
        QCOMPARE(w->ItemText(cup, kColStatus), G("状态正常"));
        QCOMPARE(w->Items()->CellText(cup, kColPosition), G("第1页第1位"));
        QCOMPARE(w->Items()->CellText(lamp, kColPosition), G("第2页第1位"));
        QCOMPARE(w->ItemText(jar, kColStatus), G("检测失败"));
        QCOMPARE(w->Items()->CellText(jar, kColPosition), std::string());
        QCOMPARE(w->Items()->CellText(mug, kColPrevious), std::string());

        // The site changes: the mug goes out of the search, the jar's search recovers.
        QVERIFY(WriteFile(catalog, Catalog(true, false)));
        QTest::qWait(50);
        w->OnRecheckFailed();
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(w->ItemText(jar, kColStatus), G("状态正常"));
        QCOMPARE(w->ItemText(mug, kColStatus), G("状态正常"));  // not checked again

        // The jar's search fails once more for the whole check.
        QVERIFY(WriteFile(catalog, Catalog(true, true)));
        QTest::qWait(50);
        Click(w->Control(kStartCheckButton));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(w->ItemText(mug, kColStatus), G("该宝贝可能被屏蔽！"));
        QCOMPARE(w->Items()->CellText(mug, kColPrevious), G("状态正常"));
        QVERIFY(w->Items()->Row(mug).Dropped());
        QVERIFY(!w->Items()->Row(cup).Dropped());
        // The dropped row is painted red, in every column.
        const QColor red = w->Items()
                               ->data(w->Items()->index(mug, kColName), Qt::ForegroundRole)
                               .value<QBrush>()
                               .color();
        QCOMPARE(red, QColor(0xC6, 0x28, 0x28));
        const std::string status = w->GetDlgItemText(kStatusLine);
        QVERIFY(status.rfind(G("检测完毕！"), 0) == 0);
        QVERIFY2(status.find(G("掉出搜索1个，恢复0个")) != std::string::npos,
                 GbkToUtf8(status).c_str());
        SaveScreenshot(w.get(), "main-dropped-out");

        // The evidence of the miss is kept and opens from the row's menu.
        const std::string evidence = w->Items()->Row(mug).evidence;
        QVERIFY(std::filesystem::exists(evidence));
        QVERIFY(evidence.find(f.dir() + "profile/evidence/9100002-") == 0);
        w->OnOpenEvidence(mug);
        QCOMPARE(f.opened.back(), QUrl::fromLocalFile(QString::fromStdString(evidence)));

        // A re-check of the failed rows leaves the drop of the others in sight.
        QCOMPARE(w->ItemText(jar, kColStatus), G("检测失败"));
        QVERIFY(WriteFile(catalog, Catalog(true, false)));
        QTest::qWait(50);
        w->OnRecheckFailed();
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QCOMPARE(w->ItemText(jar, kColStatus), G("状态正常"));
        QVERIFY(w->Items()->Row(mug).Dropped());

        // The item's history, newest first.
        int historyRows = 0;
        QString newest;
        f.onDialog = [&](QDialog* d) {
            auto* dlg = qobject_cast<ItemHistoryDlg*>(d);
            historyRows = dlg->Table()->rowCount();
            newest = dlg->Table()->item(0, 1)->text();
        };
        w->OnItemHistory(mug);
        QCOMPARE(historyRows, 2);
        QCOMPARE(newest, QString::fromUtf8("该宝贝可能被屏蔽！"));

        // Three runs are on record, the last with the mug shielded after a normal one.
        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        const auto entries = history.ItemHistory("recshop", "9100002");
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(entries[0].verdict, Verdict::Shielded);
        QCOMPARE(entries[1].verdict, Verdict::Normal);

        // The export holds what the window shows, in UTF-8 with a byte-order mark.
        f.savePath = QString::fromStdString(f.dir() + "results.csv");
        w->OnExport();
        const std::string csv = ReadFile(f.dir() + "results.csv");
        QVERIFY(csv.rfind("\xEF\xBB\xBF"
                          "宝贝名,宝贝状态,宝贝ID,宝贝连接,搜索位置,上次状态,检测时间\r\n",
                          0) == 0);
        QVERIFY(csv.find("Record Mug,该宝贝可能被屏蔽！,9100002,"
                         "http://item.market.test/item.htm?id=9100002,,状态正常,") !=
                std::string::npos);
        QVERIFY(csv.find("Desk Lamp,状态正常,9100003,http://item.market.test/item.htm?id=9100003,"
                         "第2页第1位,状态正常,") != std::string::npos);

        // Leaving the account and coming back keeps the latest verdict of each item.
        f.AddAccount("another", "pw");
        w->FillShopkeeperList();
        ClickRow(w->ShopkeeperList(), 0);
        QCOMPARE(w->ItemList()->rowCount(), 0);
        ClickRow(w->ShopkeeperList(), 1);
        QCOMPARE(w->Items()->CellText(RowOf(*w, "9100002"), kColPrevious), G("该宝贝可能被屏蔽！"));
        QCOMPARE(w->Items()->CellText(RowOf(*w, "9100002"), kColStatus), std::string());
    }
};

QObject* NewRecordWindowTest() { return new RecordWindowTest; }

#include "RecordWindowTest.moc"
