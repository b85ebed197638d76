// SPDX-License-Identifier: GPL-3.0-or-later
// A window a seller can work in: no key or click loses a verdict or an account without a
// question, and the list helps find what needs action.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/AboutDlg.h"
#include "app/AddUserDlg.h"
#include "app/AppTexts.h"
#include "app/CheckController.h"
#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/UiHooks.h"
#include "app/WindowFixture.h"
#include "common/Version.h"
#include "profile/ProfileStore.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// A shop of `count` items; every third is shielded, and the pair 0/1 shares a title.
std::string Shop(int count, int latencyMs = 0) {
    std::string items;
    for (int i = 0; i < count; ++i) {
        const std::string title = i < 2 ? "Twin Vase" : "Item " + std::to_string(1000 + i);
        items += std::string(i ? "," : "") + R"({"id": ")" + std::to_string(7700000 + i) +
                 R"(", "title": ")" + title + R"(", "shielded": )" +
                 (i % 3 == 2 ? "true" : "false") + "}";
    }
    return R"({"sellers": [{"name": "workshop", "password": "pw", "items": [)" + items +
           R"(]}], "faults": [{"path": "/search", "latency_ms": )" + std::to_string(latencyMs) +
           "}]}";
}

std::vector<ItemRecord> ShopItems(int count) {
    std::vector<ItemRecord> items;
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(7700000 + i);
        items.push_back({i < 2 ? "Twin Vase" : "Item " + std::to_string(1000 + i),
                         "http://item.market.test/item.htm?id=" + id, id});
    }
    return items;
}

}  // namespace

class WorkWindowTest : public QObject {
    Q_OBJECT

private slots:
    void findWhatNeedsActionInTwoClicks() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, Shop(9)));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.StageSkin();
        f.AddAccount("workshop", "pw", ShopItems(9));
        auto w = f.OpenWindow();
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        ClickRow(Accounts(*w), 0);
        Click(Button(*w, "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        // The end of a check gives the counts.
        QVERIFY(StatusText(*w).contains(Q("可能被屏蔽3，名称重复2，检测失败0，正常4")));

        // Clicking the account already shown keeps every verdict.
        ClickRow(Accounts(*w), 0);
        QVERIFY(!Model(*w)->CellText(0, kColStatus).isEmpty());

        // The filter names each verdict with its count; one choice shows the shielded.
        QComboBox* filter = Filter(*w);
        QCOMPARE(filter->itemText(0), QString::fromUtf8("全部 (9)"));
        QCOMPARE(filter->itemText(1), QString::fromUtf8("掉出搜索 (3)"));
        QCOMPARE(filter->itemText(2), QString::fromUtf8("可能被屏蔽 (3)"));
        QCOMPARE(filter->itemText(4), QString::fromUtf8("名称重复 (2)"));
        filter->setCurrentIndex(2);
        QCOMPARE(Items(*w)->rowCount(), 3);
        for (const QString& status : ColumnTexts(Items(*w), kColStatus))
            QCOMPARE(status, Q("该宝贝可能被屏蔽！"));
        SaveScreenshot(w.get(), "filtered-list");
        filter->setCurrentIndex(4);
        QCOMPARE(ColumnTexts(Items(*w), kColName),
                 (QStringList{QStringLiteral("Twin Vase"), QStringLiteral("Twin Vase")}));
        filter->setCurrentIndex(0);
        QCOMPARE(Items(*w)->rowCount(), 9);

        // A click on the status header sorts the misses first; the colours tell them apart.
        QTest::mouseClick(
            Items(*w)->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(Items(*w)->horizontalHeader()->sectionViewportPosition(kColStatus) + 5, 5));
        QCOMPARE(Items(*w)->CellText(0, kColStatus), Q("该宝贝可能被屏蔽！"));
        const int first = Items(*w)->SourceRow(0);
        QCOMPARE(Model(*w)
                     ->data(Model(*w)->index(first, kColStatus), Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QColor(0xC6, 0x28, 0x28));

        // Ctrl+C copies the selected rows as tab-separated text.
        Items(*w)->selectRow(0);
        QTest::keyClick(Items(*w), Qt::Key_C, Qt::ControlModifier);
        const QString copied = QApplication::clipboard()->text();
        QVERIFY2(copied.startsWith(QString::fromUtf8("Item ")), qPrintable(copied));
        QVERIFY(copied.contains(QString::fromUtf8("\t该宝贝可能被屏蔽！\t770000")));
    }

    void theViewStaysWhereTheSellerPutsIt() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, Shop(150, 20)));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("workshop", "pw", ShopItems(150));
        auto w = f.OpenWindow();
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        ClickRow(Accounts(*w), 0);
        Click(Button(*w, "startCheck"));
        QScrollBar* bar = Items(*w)->verticalScrollBar();
        // The view follows the rows under check until the seller scrolls.
        QTRY_VERIFY_WITH_TIMEOUT(bar->value() > 0, 20000);
        bar->setValue(0);
        QTest::qWait(300);
        QCOMPARE(bar->value(), 0);
        QVERIFY(!Idle(*w));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 60000);
        QCOMPARE(bar->value(), 0);
    }

    void closingWhileWorkRunsAsksFirst() {
        TempDir simDir;
        MarketSimProcess sim(CatalogArgs(simDir, Shop(3, 800)));
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("workshop", "pw", ShopItems(3));
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        Click(Button(*w, "startCheck"));
        // 继续: the window and the check go on.
        f.answers = {false};
        w->close();
        QVERIFY(w->isVisible());
        QCOMPARE(f.questions, std::vector<std::string>{QuitWhileRunningText()});
        // The real box: 继续 is the default, so Enter keeps the work going.
        UiHooks::SetAskHook(nullptr);
        WhenModal([](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            QVERIFY(box != nullptr);
            QCOMPARE(box->defaultButton()->text(), Q("继续"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        w->close();
        QVERIFY(w->isVisible());
        QVERIFY(Check(*w)->Running());
        // 退出: the check is stopped and joined before the window goes.
        UiHooks::SetAskHook(
            [](QWidget*, const std::string&, const QString&, const QString&) { return true; });
        w->close();
        QVERIFY(!w->isVisible());
        QVERIFY(!Check(*w)->Running());
    }

    void removingAnAccountAsksFirst() {
        WindowFixture f;
        f.AddAccount("keepshop", "pw", ShopItems(4));
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        f.answers = {false};
        Click(Button(*w, "removeAccount"));
        QCOMPARE(f.questions, std::vector<std::string>{RemoveQuestionText("keepshop", 4)});
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(), std::vector<std::string>{"keepshop"});
        QCOMPARE(Items(*w)->rowCount(), 4);

        // The real box: 否 is the default, so Enter keeps the account.
        UiHooks::SetAskHook(nullptr);
        WhenModal([](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            QVERIFY(box != nullptr);
            QVERIFY(box->text().contains(QStringLiteral("keepshop")));
            SaveScreenshot(box, "remove-question");
            QTest::keyClick(box, Qt::Key_Return);
        });
        Click(Button(*w, "removeAccount"));
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(), std::vector<std::string>{"keepshop"});

        UiHooks::SetAskHook(
            [](QWidget*, const std::string&, const QString&, const QString&) { return true; });
        Click(Button(*w, "removeAccount"));
        QVERIFY(ProfileStore(f.dir()).ListShopkeepers().empty());
        QCOMPARE(Items(*w)->rowCount(), 0);
    }

    void addDialogAddsOnEnterAndReplacesAPassword() {
        WindowFixture f;
        f.AddAccount("oldshop", "oldpw");
        auto w = f.OpenWindow();
        // Name, Tab, password, Enter: the account is added.
        WhenModal([&](QDialog* d) {
            auto* dlg = qobject_cast<CAddUserDlg*>(d);
            QCOMPARE(dlg->PasswordEdit()->echoMode(), QLineEdit::Password);
            dlg->ShowPasswordBox()->setChecked(true);
            QCOMPARE(dlg->PasswordEdit()->echoMode(), QLineEdit::Normal);
            QTest::keyClicks(dlg->NameEdit(), QStringLiteral("newshop"));
            QTest::keyClick(dlg->NameEdit(), Qt::Key_Tab);
            // The dialog's own focus, not the application's: on a loaded machine another
            // window may be activated late and take the application's focus for a moment.
            QCOMPARE(dlg->focusWidget(), static_cast<QWidget*>(dlg->PasswordEdit()));
            QTest::keyClicks(dlg->focusWidget(), QStringLiteral("newpw"));
            QTest::keyClick(dlg->focusWidget(), Qt::Key_Return);
            QVERIFY(!dlg->isVisible());
        });
        Click(Button(*w, "addAccount"));
        std::string password;
        std::vector<ItemRecord> items;
        QVERIFY(ProfileStore(f.dir()).LoadShopkeeper("newshop", password, items));
        QCOMPARE(password, std::string("newpw"));

        // A name that exists: asked, and its password replaced; no second record.
        for (const bool replace : {false, true}) {
            f.answers = {replace};
            bool stayedOpen = false;
            WhenModal([&](QDialog* d) {
                auto* dlg = qobject_cast<CAddUserDlg*>(d);
                dlg->NameEdit()->setText(QStringLiteral("oldshop"));
                dlg->PasswordEdit()->setText(QStringLiteral("changed"));
                QTest::keyClick(dlg->PasswordEdit(), Qt::Key_Return);
                stayedOpen = dlg->isVisible();
                if (stayedOpen) dlg->reject();
            });
            Click(Button(*w, "addAccount"));
            QCOMPARE(stayedOpen, !replace);
            QVERIFY(ProfileStore(f.dir()).LoadShopkeeper("oldshop", password, items));
            QCOMPARE(password, std::string(replace ? "changed" : "oldpw"));
        }
        QCOMPARE(f.questions.back(), ReplacePasswordText("oldshop"));
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(),
                 (std::vector<std::string>{"oldshop", "newshop"}));
    }

    // The title column takes the room the window gains; the help text fits at the default
    // size.
    void theWindowGrowsAndRemembersItsSize() {
        WindowFixture f;
        f.StageSkin();
        f.AddAccount("sellerA", "pw", ShopItems(4));
        QSize grown;
        {
            auto w = f.OpenWindow();
            auto* line = w->findChild<QLabel*>(QStringLiteral("statusLine"));
            QVERIFY(line->width() >= line->fontMetrics().horizontalAdvance(line->text()));
            const QSize smallest = w->minimumSize();
            const int listWidth = Items(*w)->width();
            const int titleWidth = Items(*w)->columnWidth(kColName);
            QVERIFY(titleWidth >= 190);
            w->resize(smallest + QSize(300, 200));
            grown = w->size();
            QTRY_COMPARE(Items(*w)->width(), listWidth + 300);
            QTRY_COMPARE(Items(*w)->columnWidth(kColName), titleWidth + 300);
            // Large: the account list and the title column take the room.
            w->resize(1400, 900);
            QTRY_COMPARE(w->size(), QSize(1400, 900));
            QTest::qWait(50);
            SaveScreenshot(w.get(), "main-large");
            w->resize(smallest - QSize(50, 50));
            QCOMPARE(w->size(), smallest);
            w->resize(grown);
            w->close();
        }
        auto again = f.OpenWindow();
        QCOMPARE(again->size(), grown);
    }

    void oneVersionString() {
        WindowFixture f;
        auto w = f.OpenWindow();
        const QString version = QString::fromLatin1(config::kVersion);
        QVERIFY(w->windowTitle().contains(version + QString::fromUtf8(" 版")));
        CAboutDlg about(w.get());
        bool found = false;
        for (QLabel* label : about.findChildren<QLabel*>())
            found = found || label->text().contains(version + QString::fromUtf8(" 版"));
        QVERIFY(found);
    }
};

QObject* NewWorkWindowTest() { return new WorkWindowTest; }

#include "WorkWindowTest.moc"
