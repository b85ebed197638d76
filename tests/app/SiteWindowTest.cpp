// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the site file: the About box names the file in use, and pages that fit
// none of the file's shapes are told as the console tells them, whatever the window runs.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/AboutDlg.h"
#include "app/CheckController.h"
#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowFixture.h"
#include "common/ActiveSite.h"
#include "common/SiteFileReader.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Builds the simulator's catalog JSON for one seller, "siteshop", with two items. `faults` is
// spliced into the faults array unquoted, so it must be zero or more comma-separated JSON objects,
// such as the single object each data row gives.
std::string Catalog(const std::string& faults) {
    return R"({"sellers": [{"name": "siteshop", "password": "pw", "items": [
      {"id": "9300001", "title": "Site Cup"}, {"id": "9300002", "title": "Site Mug"}]}],
      "faults": [)" +
           faults + "]}";
}

// The profile records that match the catalog's two items by id, so the window holds the same items
// that the simulator serves.
std::vector<ItemRecord> StoredItems() {
    return {{"Site Cup", "http://item.market.test/item.htm?id=9300001", "9300001"},
            {"Site Mug", "http://item.market.test/item.htm?id=9300002", "9300002"}};
}

}  // namespace

class SiteWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each call to labelText builds a new About box, so the label reflects whatever site is active
    // when the box is constructed.
    void aboutNamesTheSiteFileInUse() {
        TempDir dir;
        const std::string path = dir.path() + "site.json";
        QVERIFY(WriteFile(path, R"({"hosts": {"search": "s.elsewhere.test"}})"));
        Site site;
        SiteFileError error;
        QVERIFY(SiteFileReader::Read(path, site, error));
        auto labelText = [] {
            CAboutDlg about(nullptr);
            return about.findChild<QLabel*>(QStringLiteral("siteFile"))->text();
        };
        {
            // While this scope object lives, the label must name the file just read. After the
            // block ends, the comparison below expects the built-in fallback text instead.
            const ActiveSite::Scope scope(site);
            QCOMPARE(labelText(), Q("站点文件：") + QString::fromStdString(path));
        }
        QCOMPARE(labelText(), Q("站点文件：内置默认值（没有站点文件）"));
    }

    // Each row pairs a fault, which serves an unrecognised body at a path, with the button that
    // reaches that path and the page name the message must give after its fixed prefix.
    void pagesThatFitNoShapeAreToldAsSuch_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("download");
        QTest::addColumn<QString>("page");
        QTest::newRow("login answer")
            << QStringLiteral(R"({"path": "/member/login.jhtml", "body": "<p>新版卖家中心</p>"})")
            << true << Q("登录后的页面");
        QTest::newRow("list page") << QStringLiteral(R"({"path": "/auction/goods/goods_on_sale.htm",
                                 "body": "<p>宝贝管理已升级</p>"})")
                                   << true << Q("宝贝列表页面");
        QTest::newRow("search page")
            << QStringLiteral(R"({"path": "/search", "body": "<p>新版搜索</p>"})") << false
            << Q("搜索结果页面");
    }

    void pagesThatFitNoShapeAreToldAsSuch() {
        QFETCH(QString, fault);
        QFETCH(bool, download);
        QFETCH(QString, page);
        TempDir simDir;
        const std::string catalog = simDir.path() + "catalog.json";
        QVERIFY(WriteFile(catalog, Catalog(fault.toStdString())));
        MarketSimProcess sim({"--catalog", catalog});
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("siteshop", "pw", StoredItems());
        // Taken before the window opens, so the final comparison proves the failed run wrote
        // nothing to the profile.
        const std::string before = f.ProfileBytes();
        auto w = f.OpenWindow();
        // A zero pause keeps the run well inside the 30-second wait below.
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        ClickRow(Accounts(*w), 0);

        // The login and list pages are reached only by a download; the search page is reached by a
        // check.
        Click(Button(*w, download ? "download" : "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        QStringList told;
        // The hook records GBK bytes, so each message is converted before it is compared with the
        // Q literals.
        for (const std::string& m : f.messages) told << GbkToQString(m);
        // Exactly one message may be shown, and it must begin with the prefix and the page name.
        // On failure, every message is printed.
        QVERIFY2(told.size() == 1 && told[0].startsWith(Q("网站的页面可能已经改变：") + page),
                 qPrintable(told.join('\n')));
        QVERIFY(told[0].contains(Q("sorvane-check --site-test")));
        QCOMPARE(f.ProfileBytes(), before);
        // No row is passed off as checked.
        for (int row = 0; row < Model(*w)->rowCount(); ++row) {
            const QString status = Model(*w)->CellText(row, kColStatus);
            QVERIFY2(status != Q("状态正常") && status != Q("该宝贝可能被屏蔽！"),
                     qPrintable(status));
        }
    }
};

// Returns a new test object on the heap; the caller owns it.
QObject* NewSiteWindowTest() { return new SiteWindowTest; }

#include "SiteWindowTest.moc"
