// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, the add-account dialog and the About box, driven as a user would.
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "app/AddUserDlg.h"
#include "app/AppTexts.h"
#include "app/ControlIds.h"
#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/ProgressDlg.h"
#include "app/ReportList.h"
#include "app/SorvaneDlg.h"
#include "app/WindowCheckFront.h"
#include "app/WindowDownloadFront.h"
#include "app/WindowFixture.h"
#include "profile/ProfileStore.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

std::vector<std::string> Names(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(G(s));
    return out;
}

std::vector<ItemRecord> ThreeItems() {
    return {{G("宝贝一"), "http://item.market.test/item.htm?id=1", "1"},
            {G("宝贝二"), "http://item.market.test/item.htm?id=2", "2"},
            {G("宝贝三"), "http://item.market.test/item.htm?id=3", "3"}};
}

// Lowers the file-size limit of this process for one scope, so a save fails even as root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

class PaintCounter : public QObject {
public:
    explicit PaintCounter(int* paints) : m_paints(paints) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++*m_paints;
        return false;
    }

private:
    int* m_paints;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startUpState() {
        WindowFixture f;
        f.AddAccount(G("第一个掌柜"), "p1");
        f.AddAccount("second", "p2");
        f.AddAccount("third", "");
        auto w = f.OpenWindow();

        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0), Names({"third", "second", "第一个掌柜"}));
        QCOMPARE(w->ItemList()->rowCount(), 0);
        QVERIFY(w->ShieldCheckBox()->isChecked() && !w->ShieldCheckBox()->isEnabled());
        QVERIFY(w->DuplicateCheckBox()->isChecked() && !w->DuplicateCheckBox()->isEnabled());
        QCOMPARE(w->GetDlgItemText(kStatusLine), HelpText());
        QCOMPARE(w->GetDlgItemText(kShopkeeperNameEdit), std::string());
        QVERIFY(!w->Control(kShopkeeperPassEdit)->isVisible());
        for (int id :
             std::initializer_list<int>{kShopkeeperList, kAddUserButton, kRemoveUserButton,
                                        kDownloadButton, kStartCheckButton, kStopCheckButton, 1016})
            QVERIFY2(w->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        // Only name and status are shown; ID, link and page-view link stay hidden.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(w->ItemList()->isColumnHidden(column), column >= kColId);
        // Resizable, never below the dialog's own size.
        QVERIFY(w->maximumSize().width() > w->minimumSize().width());
        QCOMPARE(w->size(), w->minimumSize());
        QVERIFY(!w->Progress()->isVisible());

        // Tab walks the controls in the order of the left panel, then the list, then the link.
        std::vector<QWidget*> tabOrder;
        QWidget* at = w->Control(kShopkeeperList);
        do {
            if ((at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisible())
                tabOrder.push_back(at);
            at = at->nextInFocusChain();
        } while (at != w->Control(kShopkeeperList));
        std::vector<QWidget*> expected;
        for (int id : {1000, 1001, 1002, 1003, 1013, 1008, 1009})
            expected.push_back(w->Control(id));
        std::vector<QWidget*> got(tabOrder.begin(), tabOrder.begin() + 7);
        QVERIFY(got == expected);
        QCOMPARE(tabOrder.back(), w->Control(1016));
        QVERIFY(std::find(tabOrder.begin(), tabOrder.end(), w->Control(kItemList)) !=
                tabOrder.end());
    }

    void closeKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << true;
        QTest::newRow("Enter") << int(Qt::Key_Return) << false;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << false;
    }
    void closeKeys() {
        QFETCH(int, key);
        QFETCH(bool, closes);
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(w->ShopkeeperList(), 0);
        // With the focus on a button or in the item list, Enter neither clicks nor closes.
        for (QWidget* focus : {w->Control(kAddUserButton), w->Control(kItemList)}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key(key));
            if (!closes) QVERIFY(w->isVisible());
        }
        QCOMPARE(w->isVisible(), !closes);
        QVERIFY(f.messages.empty());
        QVERIFY(f.questions.empty());  // nothing runs: no question
        QCOMPARE(w->ShopkeeperList()->rowCount(), 1);
    }

    void skin_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("skin file present") << true;
        QTest::newRow("no skin file") << false;
    }
    void skin() {
        QFETCH(bool, present);
        WindowFixture f;
        const std::string sheet = "QDialog { background: #fafafa; }";
        if (present) {
            std::filesystem::create_directories(f.dir() + "skin");
            WriteFile(f.dir() + "skin/QQ2008.she", sheet);
        }
        auto w = f.OpenWindow();
        QCOMPARE(qApp->styleSheet(), present ? QString::fromStdString(sheet) : QString());
        QVERIFY(w->isVisible());
    }

    void addNameLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::string>("refusal");  // empty: accepted
        QTest::newRow("4 ASCII bytes") << QStringLiteral("abcd") << NameTooShortText();
        QTest::newRow("5 ASCII bytes") << QStringLiteral("abcde") << std::string();
        QTest::newRow("2 Chinese characters") << QString::fromUtf8("掌柜") << NameTooShortText();
        QTest::newRow("3 Chinese characters") << QString::fromUtf8("好掌柜") << std::string();
        // GBK has no emoji: stored, it would become '?' and sign in as another name.
        QTest::newRow("not in GBK") << QString::fromUtf8("seller\U0001F600") << NotGbkText();
    }
    void addNameLength() {
        QFETCH(QString, name);
        QFETCH(std::string, refusal);
        const bool accepted = refusal.empty();
        WindowFixture f;
        auto w = f.OpenWindow();
        bool stayedOpen = false;
        WhenModal([&](QDialog* d) {
            auto* dlg = qobject_cast<CAddUserDlg*>(d);
            QVERIFY(dlg != nullptr);
            dlg->NameEdit()->setText(name);
            dlg->PasswordEdit()->setText(QStringLiteral(" pw "));
            QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
            stayedOpen = dlg->isVisible();
            if (stayedOpen) dlg->reject();
        });
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kAddUserButton)), Qt::LeftButton);

        QCOMPARE(stayedOpen, !accepted);
        QCOMPARE(f.messages,
                 accepted ? std::vector<std::string>{} : std::vector<std::string>{refusal});
        const std::string gbk = QStringToGbk(name);
        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0),
                 accepted ? std::vector<std::string>{gbk} : std::vector<std::string>{});
        if (accepted) {
            std::string password;
            std::vector<ItemRecord> items;
            QVERIFY(ProfileStore(f.dir()).LoadShopkeeper(gbk, password, items));
            QCOMPARE(password, std::string(" pw "));  // nothing is trimmed
        }
    }

    void addDialogAddsNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel button") << QStringLiteral("cancel");
        QTest::newRow("Esc") << QStringLiteral("esc");
        QTest::newRow("close box") << QStringLiteral("close");
    }
    void addDialogAddsNothing() {
        QFETCH(QString, how);
        WindowFixture f;
        auto w = f.OpenWindow();
        WhenModal([&](QDialog* d) {
            auto* dlg = qobject_cast<CAddUserDlg*>(d);
            dlg->NameEdit()->setText(QStringLiteral("longenough"));
            // Meanwhile the file gains an account: the list is refilled from it all the same.
            ProfileStore(f.dir()).AddShopkeeper("elsewhere", "");
            if (how == "cancel") QTest::mouseClick(dlg->CancelButton(), Qt::LeftButton);
            if (how == "esc") QTest::keyClick(dlg->NameEdit(), Qt::Key_Escape);
            if (how == "close") dlg->close();
            QVERIFY(!dlg->isVisible());
        });
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kAddUserButton)), Qt::LeftButton);
        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0), Names({"elsewhere"}));
        QVERIFY(f.messages.empty());
    }

    void duplicateNamesAreBothRemoved() {
        WindowFixture f;
        f.AddAccount("seller", "a");
        f.AddAccount("other", "");
        f.AddAccount("seller", "b");
        auto w = f.OpenWindow();
        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0), Names({"seller", "other", "seller"}));

        ClickRow(w->ShopkeeperList(), 2);
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kRemoveUserButton)), Qt::LeftButton);
        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0), Names({"other"}));
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(), Names({"other"}));
    }

    void selectShowsStoredItemsNewestFirst() {
        WindowFixture f;
        f.AddAccount(G("卖家甲"), G("密码"), ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(w->ShopkeeperList(), 0);
        QCOMPARE(ColumnTexts(w->ItemList(), kColName), Names({"宝贝三", "宝贝二", "宝贝一"}));
        QCOMPARE(ColumnTexts(w->ItemList(), kColId), Names({"3", "2", "1"}));
        QCOMPARE(w->ItemList()->CellText(0, kColLink),
                 std::string("http://item.market.test/item.htm?id=3"));
        QCOMPARE(ColumnTexts(w->ItemList(), kColStatus), Names({"", "", ""}));
        QCOMPARE(w->GetDlgItemText(kShopkeeperNameEdit), G("卖家甲"));
        QCOMPARE(w->GetDlgItemText(kShopkeeperPassEdit), G("密码"));
        QCOMPARE(static_cast<QLineEdit*>(w->Control(kShopkeeperNameEdit))->text(),
                 QString::fromUtf8("卖家甲"));
        QCOMPARE(w->Items()->data(w->Items()->index(0, kColName), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        // A long title shows whole in its tooltip.
        QCOMPARE(w->Items()->data(w->Items()->index(0, kColName), Qt::ToolTipRole).toString(),
                 QString::fromUtf8("宝贝三"));

        // Selecting again changes nothing: no name is left over to look duplicated.
        ClickRow(w->ShopkeeperList(), 0);
        QCOMPARE(w->ItemList()->rowCount(), 3);
        QVERIFY(!w->HasDuplicateName(G("宝贝一")));
    }

    void clickOnEmptySpaceChangesNothing() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(w->ShopkeeperList(), 0);
        ClickRow(w->ShopkeeperList(), -1);
        QCOMPARE(w->ShopkeeperList()->FirstSelectedRow(), -1);
        QCOMPARE(w->ItemList()->rowCount(), 3);
        QCOMPARE(w->GetDlgItemText(kShopkeeperNameEdit), std::string("sellerA"));
    }

    void removeKeepsCurrentSelection() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        f.AddAccount("sellerB", "pw2");
        auto w = f.OpenWindow();
        ClickRow(w->ShopkeeperList(), 1);  // sellerA
        QCOMPARE(w->ItemList()->rowCount(), 3);
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kRemoveUserButton)), Qt::LeftButton);
        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0), Names({"sellerB"}));
        QCOMPARE(w->ItemList()->rowCount(), 0);
        QCOMPARE(w->GetDlgItemText(kShopkeeperNameEdit), std::string("sellerA"));
        QCOMPARE(w->GetDlgItemText(kShopkeeperPassEdit), std::string("pw"));

        // Nothing selected now: remove finds no name and changes nothing.
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kRemoveUserButton)), Qt::LeftButton);
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(), Names({"sellerB"}));
    }

    void failedSaveIsReported_data() {
        QTest::addColumn<bool>("add");
        QTest::newRow("add") << true;
        QTest::newRow("remove") << false;
    }
    void failedSaveIsReported() {
        QFETCH(bool, add);
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        const std::string before = f.ProfileBytes();
        bool stayedOpen = false;
        {
            const FileSizeLimit limit(8);
            if (add) {
                WhenModal([&](QDialog* d) {
                    auto* dlg = qobject_cast<CAddUserDlg*>(d);
                    dlg->NameEdit()->setText(QStringLiteral("sellerB"));
                    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
                    stayedOpen = dlg->isVisible();
                    dlg->reject();
                });
                QTest::mouseClick(static_cast<QPushButton*>(w->Control(kAddUserButton)),
                                  Qt::LeftButton);
            } else {
                ClickRow(w->ShopkeeperList(), 0);
                QTest::mouseClick(static_cast<QPushButton*>(w->Control(kRemoveUserButton)),
                                  Qt::LeftButton);
            }
        }
        QCOMPARE(f.messages, std::vector<std::string>{SaveFailedText()});
        if (add) QVERIFY(stayedOpen);
        QCOMPARE(f.ProfileBytes(), before);
        QCOMPARE(ColumnTexts(w->ShopkeeperList(), 0), Names({"sellerA"}));
    }

    void downloadWithoutAccount() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw");
        auto w = f.OpenWindow();
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kDownloadButton)), Qt::LeftButton);
        QCOMPARE(f.messages, std::vector<std::string>{NoShopkeeperText()});
        QCOMPARE(w->ItemList()->rowCount(), 0);
        QCOMPARE(w->RunningWorkers(), 0);
        QVERIFY(!w->Progress()->isVisible());
    }

    void startCheckOnEmptyList() {
        WindowFixture f;
        auto w = f.OpenWindow();
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(kStartCheckButton)), Qt::LeftButton);
        QCOMPARE(f.messages,
                 std::vector<std::string>{
                     G("宝贝列表中没有宝贝，选中用户名后点击\"下载宝贝\" 按钮下载宝贝。")});
        QCOMPARE(w->RunningWorkers(), 0);
        QVERIFY(!w->CheckRunning());
        QVERIFY(w->Control(kStartCheckButton)->isEnabled());
    }

    void doubleClickOpensOnlyWebLinks_data() {
        QTest::addColumn<std::string>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << std::string("http://item.market.test/item.htm?id=7")
                              << QStringLiteral("http://item.market.test/item.htm?id=7");
        QTest::newRow("https, upper-case scheme")
            << std::string("HTTPS://item.market.test/i?id=7")
            << QStringLiteral("https://item.market.test/i?id=7");
        QTest::newRow("empty link") << std::string() << QString();
        QTest::newRow("file path") << std::string("file:///usr/bin/xterm") << QString();
        QTest::newRow("bare path") << std::string("/usr/bin/xterm") << QString();
        QTest::newRow("script") << std::string("javascript:alert(1)") << QString();
        QTest::newRow("no host") << std::string("http:///etc/passwd") << QString();
    }
    void doubleClickOpensOnlyWebLinks() {
        QFETCH(std::string, link);
        QFETCH(QString, opened);
        WindowFixture f;
        f.AddAccount("sellerA", "pw", {{"item", link, "7"}});
        auto w = f.OpenWindow();
        ClickRow(w->ShopkeeperList(), 0);
        DoubleClickRow(w->ItemList(), 0);
        QCOMPARE(f.opened.size(), opened.isEmpty() ? 0u : 1u);
        if (!opened.isEmpty()) QCOMPARE(f.opened.front().toString(), opened);

        // Double-clicking empty space opens nothing either.
        f.opened.clear();
        DoubleClickRow(w->ItemList(), -1);
        QVERIFY(f.opened.empty());
    }

    void frontsCallFromAWorkerThread() {
        WindowFixture f;
        auto w = f.OpenWindow();
        constexpr int kRows = 300;
        WindowDownloadFront download(*w);
        // Serial 0 is the window's current run before any Start; -1 stands for an older one.
        WindowCheckFront current(*w, 0);
        WindowCheckFront stale(*w, -1);
        std::atomic<bool> finished{false};
        std::thread worker([&] {
            // Every call waits for the UI thread, so each sees the ones before it.
            for (int i = 0; i < kRows; ++i)
                download.ItemRead({G("宝贝") + std::to_string(i),
                                   "http://item.market.test/item.htm?id=" + std::to_string(i),
                                   std::to_string(i)});
            download.PageBegun(2, kRows);
            const ItemRecord last{G("宝贝299"), "", "299"};
            current.RowBegun(kRows - 1, last);
            RowRecord record;
            record.row = 0;
            record.verdict = Verdict::Shielded;
            current.RowChecked(record);
            record.verdict = Verdict::Normal;
            stale.RowChecked(record);  // an old run never writes onto this list
            stale.RunEnded(RunOutcome::Finished);
            finished = true;
        });
        QTRY_COMPARE_WITH_TIMEOUT(w->ItemList()->rowCount(), kRows, 10000);
        // Joining while the worker still waits on this thread would deadlock: serve its
        // calls until it has made the last one.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        worker.join();
        QCOMPARE(w->ItemText(kRows - 1, kColStatus), G("检测中...."));
        QCOMPARE(w->ItemText(0, kColStatus), G("该宝贝可能被屏蔽！"));
        QCOMPARE(w->GetDlgItemText(kStatusLine), G("正在检测宝贝：宝贝299"));
        QCOMPARE(w->Progress()->ProgressText(), G("正在下载第2页信息...（已读取300个宝贝）"));
        // The scroll is carried out at the next frame.
        QTRY_VERIFY(w->ItemList()->viewport()->rect().contains(
            w->ItemList()->visualRect(w->ItemList()->model()->index(kRows - 1, 0))));
    }

    void repaintsAreHeldToTheFrameRate() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(w->ShopkeeperList(), 0);
        QTest::qWait(50);
        int paints = 0;
        PaintCounter counter(&paints);
        w->ItemList()->viewport()->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 300; ++i) {
            w->SetItemText(i % 3, kColStatus, i % 2 ? G("状态正常") : G("检测失败"));
            QCoreApplication::processEvents();
        }
        QTest::qWait(60);
        const qint64 frames = clock.elapsed() / 16 + 2;
        // Still painted, but not once per write.
        QVERIFY(paints >= 1);
        QVERIFY2(paints <= frames,
                 qPrintable(QStringLiteral("%1 paints in %2 frames").arg(paints).arg(frames)));
    }

    void latestVersionOpensMakerPage() {
        WindowFixture f;
        auto w = f.OpenWindow();
        QTest::mouseClick(static_cast<QPushButton*>(w->Control(1016)), Qt::LeftButton);
        QCOMPARE(f.opened.size(), 1u);
        QCOMPARE(f.opened.front().scheme(), QStringLiteral("http"));
    }
};

QObject* NewMainWindowTest() { return new MainWindowTest; }

#include "MainWindowTest.moc"
