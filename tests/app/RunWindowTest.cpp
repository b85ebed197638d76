// SPDX-License-Identifier: GPL-3.0-or-later
// Check runs and downloads in the real main window against the simulator: a run's results
// land only on its own list, and a run that cannot start leaves nothing disabled.
#include <QPushButton>
#include <QTest>
#include <functional>

#include "app/ControlIds.h"
#include "app/ItemTable.h"
#include "app/ProgressDlg.h"
#include "app/ReportList.h"
#include "app/SorvaneDlg.h"
#include "app/WindowFixture.h"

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
        w->CheckSettings().pause = std::chrono::milliseconds(0);
        w->DownloadSettings().finishWait = std::chrono::milliseconds(0);

        // The list shows the last added on top: slowshop, then fastshop.
        ClickRow(w->ShopkeeperList(), 0);
        QCOMPARE(w->GetDlgItemText(kShopkeeperNameEdit), std::string("slowshop"));
        Click(w->Control(kStartCheckButton));
        // While the one row is searched the accounts cannot change, although two of the
        // three workers have already found nothing left to take.
        QTest::qWait(300);
        QVERIFY(!w->Control(kShopkeeperList)->isEnabled());
        QVERIFY(!w->Control(kDownloadButton)->isEnabled());
        ClickRow(w->ShopkeeperList(), 1);
        QCOMPARE(w->GetDlgItemText(kShopkeeperNameEdit), std::string("slowshop"));

        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        QCOMPARE(w->ItemText(0, kColStatus), G("状态正常"));
        // The status line leads with 检测完毕！ and goes on with the counts.
        QVERIFY(w->GetDlgItemText(kStatusLine).rfind(G("检测完毕！"), 0) == 0);

        ClickRow(w->ShopkeeperList(), 1);
        Click(w->Control(kDownloadButton));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 20000);
        QCOMPARE(w->ItemList()->rowCount(), 3);
        QCOMPARE(ColumnTexts(w->ItemList(), kColStatus), std::vector<std::string>(3));
    }

    void aRunThatCannotStartGivesTheControlsBack() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", {{"cup", "http://item.market.test/item.htm?id=1", "1"}});
        auto w = f.OpenWindow();
        w->SetLauncher([](std::function<void()>) { return false; });
        ClickRow(w->ShopkeeperList(), 0);

        Click(w->Control(kDownloadButton));
        QVERIFY(!w->Progress()->isVisible());
        QVERIFY(w->Control(kDownloadButton)->isEnabled());
        QVERIFY(!w->DownloadRunning());
        // The stored list is back on screen.
        QCOMPARE(w->ItemList()->rowCount(), 1);

        Click(w->Control(kStartCheckButton));
        QVERIFY(w->Control(kStartCheckButton)->isEnabled());
        QVERIFY(w->Control(kShopkeeperList)->isEnabled());
        QVERIFY(!w->CheckRunning());
        QCOMPARE(w->RunningWorkers(), 0);
    }
};

QObject* NewRunWindowTest() { return new RunWindowTest; }

#include "RunWindowTest.moc"
