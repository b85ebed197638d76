// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, the add-account dialog and the About box, driven as a user would.
#include <sys/resource.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

#include "app/AboutDlg.h"
#include "app/AccountPanel.h"
#include "app/AddUserDlg.h"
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
#include "app/WindowCheckFront.h"
#include "app/WindowDownloadFront.h"
#include "app/WindowFixture.h"
#include "check/CheckTexts.h"
#include "profile/ProfileStore.h"

using namespace sorvane;
using namespace sorvane::test;

namespace {

// Builds an expected account-name list in the form AccountNames returns, passing each literal
// through G in order.
std::vector<std::string> Names(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* s : utf8) out.push_back(G(s));
    return out;
}

// Same as Names but as a QStringList through Q, for comparing column texts.
QStringList Texts(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* s : utf8) out << Q(s);
    return out;
}

// Ids 1, 2, 3 in stored order; the item list shows them newest first, as 3, 2, 1.
std::vector<ItemRecord> ThreeItems() {
    return {{G("宝贝一"), "http://item.market.test/item.htm?id=1", "1"},
            {G("宝贝二"), "http://item.market.test/item.htm?id=2", "2"},
            {G("宝贝三"), "http://item.market.test/item.htm?id=3", "3"}};
}

// Lowers the file-size limit of this process for one scope, so a save fails even as root.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored so that writing past the limit makes the write fail with an error instead
    // of killing the test process. Only the soft limit is lowered; the hard limit is kept so the
    // destructor may raise it again.
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit low = m_saved;
        low.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &low);
    }
    // Restores both saved limits when the scope ends, before later checks read or write files.
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

// Counts paint events reaching the filtered object; returning false lets every paint proceed
// normally.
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

        // Accounts show in reverse of the order they were added: third was added last and is
        // first.
        QCOMPARE(AccountNames(Accounts(*w)), Names({"third", "second", "第一个掌柜"}));
        QCOMPARE(Items(*w)->rowCount(), 0);
        // Both check options start checked and disabled.
        for (const char* name : {"checkShield", "checkDuplicate"}) {
            auto* box = w->findChild<QCheckBox*>(QLatin1String(name));
            QVERIFY(box->isChecked() && !box->isEnabled());
        }
        QCOMPARE(StatusText(*w), GbkToQString(HelpText()));
        QCOMPARE(CurrentAccount(*w), QString());
        // The current account is a read-only text field, and no field hides a password.
        for (QLineEdit* edit : w->findChildren<QLineEdit*>()) {
            QVERIFY(edit->isVisible());
            QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        }
        QVERIFY(w->findChild<QLineEdit*>("currentAccount")->isReadOnly());
        for (const char* name : {"addAccount", "removeAccount", "download", "startCheck",
                                 "stopCheck", "help", "latestVersion"})
            QVERIFY2(Button(*w, name)->isEnabled(), name);
        QVERIFY(Accounts(*w)->isEnabled());
        // Only name and status are shown; ID, link and page-view link stay hidden.
        for (int column = 0; column < 5; ++column)
            QCOMPARE(Items(*w)->isColumnHidden(column), column >= kColId);
        // Resizable, never below its own size.
        QVERIFY(w->maximumSize().width() > w->minimumSize().width());
        // The window opens at its minimum size.
        QCOMPARE(w->size(), w->minimumSize());
        QVERIFY(!Progress(*w)->isVisible());
        SaveScreenshot(w.get(), "main-start");

        // Tab walks the left panel, then the list, then the help and the link.
        std::vector<QWidget*> tabOrder;
        // Walks the focus chain once around, from the account list back to it, keeping only
        // widgets that take Tab focus and are enabled and visible. The loop relies on the chain
        // being a cycle that returns to its start.
        QWidget* at = Accounts(*w);
        do {
            if ((at->focusPolicy() & Qt::TabFocus) && at->isEnabled() && at->isVisible())
                tabOrder.push_back(at);
            at = at->nextInFocusChain();
        } while (at != Accounts(*w));
        std::vector<QWidget*> expected = {Accounts(*w)};
        for (const char* name : {"addAccount", "removeAccount", "download"})
            expected.push_back(Button(*w, name));
        expected.push_back(w->findChild<QLineEdit*>("currentAccount"));
        expected.push_back(Button(*w, "startCheck"));
        expected.push_back(Button(*w, "stopCheck"));
        // Only the first seven stops are fixed in order; the item list must appear somewhere
        // later, help is second to last and latestVersion last.
        std::vector<QWidget*> got(tabOrder.begin(), tabOrder.begin() + 7);
        QVERIFY(got == expected);
        QCOMPARE(tabOrder.back(), static_cast<QWidget*>(Button(*w, "latestVersion")));
        QCOMPARE(tabOrder.end()[-2], static_cast<QWidget*>(Button(*w, "help")));
        QVERIFY(std::find(tabOrder.begin(), tabOrder.end(), Items(*w)) != tabOrder.end());
    }

    // No key closes the idle window: not Esc, not Enter in a list or on a button.
    void noKeyClosesTheWindow_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Esc") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void noKeyClosesTheWindow() {
        QFETCH(int, key);
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        // Each key is pressed with focus on a button, on the item list and on the window itself,
        // and the window must stay open after each.
        for (QWidget* focus : {static_cast<QWidget*>(Button(*w, "addAccount")),
                               static_cast<QWidget*>(Items(*w)), static_cast<QWidget*>(w.get())}) {
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key(key));
            QVERIFY(w->isVisible());
        }
        // Besides staying open, no key may raise a message or question or change either list.
        QVERIFY(f.messages.empty());
        QVERIFY(f.questions.empty());
        QCOMPARE(Accounts(*w)->rowCount(), 1);
        QCOMPARE(Items(*w)->rowCount(), 3);
    }

    void skin_data() {
        QTest::addColumn<bool>("present");
        QTest::newRow("skin file present") << true;
        QTest::newRow("no skin file") << false;
    }
    // A sheet at skin/QQ2008.she under the program directory becomes the application's style sheet
    // verbatim; with no file the sheet stays empty and the window still opens.
    void skin() {
        QFETCH(bool, present);
        WindowFixture f;
        const std::string sheet = "QWidget#MainWindow { background: #fafafa; }";
        if (present) {
            std::filesystem::create_directories(f.dir() + "skin");
            WriteFile(f.dir() + "skin/QQ2008.she", sheet);
        }
        auto w = f.OpenWindow();
        QCOMPARE(qApp->styleSheet(), present ? QString::fromStdString(sheet) : QString());
        QVERIFY(w->isVisible());
    }

    // The length limit lies at 5 bytes: 4 ASCII bytes are refused, 5 accepted. Two Chinese
    // characters take 4 bytes in GBK and are refused; three take 6 and pass.
    void addNameLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::string>("refusal");  // empty: accepted
        QTest::newRow("4 ASCII bytes") << QStringLiteral("abcd") << NameTooShortText();
        QTest::newRow("5 ASCII bytes") << QStringLiteral("abcde") << std::string();
        QTest::newRow("2 Chinese characters") << Q("掌柜") << NameTooShortText();
        QTest::newRow("3 Chinese characters") << Q("好掌柜") << std::string();
        // GBK has no emoji: stored, it would become '?' and sign in as another name.
        QTest::newRow("not in GBK") << Q("seller\U0001F600") << NotGbkText();
    }
    void addNameLength() {
        QFETCH(QString, name);
        QFETCH(std::string, refusal);
        const bool accepted = refusal.empty();
        WindowFixture f;
        auto w = f.OpenWindow();
        bool stayedOpen = false;
        // The callback fills and submits the dialog. A dialog still visible after OK was refused,
        // and is rejected so that the Click on addAccount can return.
        WhenModal([&](QDialog* d) {
            auto* dlg = qobject_cast<CAddUserDlg*>(d);
            QVERIFY(dlg != nullptr);
            dlg->NameEdit()->setText(name);
            // Spaces around the password check that it is stored byte for byte.
            dlg->PasswordEdit()->setText(QStringLiteral(" pw "));
            QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
            stayedOpen = dlg->isVisible();
            if (stayedOpen) dlg->reject();
        });
        Click(Button(*w, "addAccount"));

        QCOMPARE(stayedOpen, !accepted);
        QCOMPARE(f.messages,
                 accepted ? std::vector<std::string>{} : std::vector<std::string>{refusal});
        // The accepted name is expected in the list and profile in its GBK form.
        const std::string gbk = QStringToGbk(name);
        QCOMPARE(AccountNames(Accounts(*w)),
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
    // Whichever way the dialog closes, the list ends up as exactly the file's content: elsewhere
    // appears, the typed name does not.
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
        Click(Button(*w, "addAccount"));
        QCOMPARE(AccountNames(Accounts(*w)), Names({"elsewhere"}));
        QVERIFY(f.messages.empty());
    }

    // Two accounts share the name seller; removing one, at row 2, removes both from the list and
    // from the profile.
    void duplicateNamesAreBothRemoved() {
        WindowFixture f;
        f.AddAccount("seller", "a");
        f.AddAccount("other", "");
        f.AddAccount("seller", "b");
        auto w = f.OpenWindow();
        QCOMPARE(AccountNames(Accounts(*w)), Names({"seller", "other", "seller"}));

        ClickRow(Accounts(*w), 2);
        Click(Button(*w, "removeAccount"));
        QCOMPARE(AccountNames(Accounts(*w)), Names({"other"}));
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(), Names({"other"}));
    }

    void selectShowsStoredItemsNewestFirst() {
        WindowFixture f;
        f.AddAccount(G("卖家甲"), G("密码"), ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        // Names and ids come out in reverse of ThreeItems: 宝贝三 with id 3 is first.
        QCOMPARE(ColumnTexts(Items(*w), kColName), Texts({"宝贝三", "宝贝二", "宝贝一"}));
        QCOMPARE(ColumnTexts(Items(*w), kColId), Texts({"3", "2", "1"}));
        QCOMPARE(Items(*w)->CellText(0, kColLink),
                 QStringLiteral("http://item.market.test/item.htm?id=3"));
        // Items read from the profile have no status until a check runs.
        QCOMPARE(ColumnTexts(Items(*w), kColStatus), Texts({"", "", ""}));
        QCOMPARE(CurrentAccount(*w), Q("卖家甲"));
        QCOMPARE(w->findChild<AccountPanel*>()->CurrentPassword(), G("密码"));
        // Rows start unchecked.
        QCOMPARE(Model(*w)->data(Model(*w)->index(0, kColName), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        // A long title shows whole in its tooltip.
        QCOMPARE(Model(*w)->data(Model(*w)->index(0, kColName), Qt::ToolTipRole).toString(),
                 Q("宝贝三"));

        // Selecting again changes nothing.
        ClickRow(Accounts(*w), 0);
        // Reselecting the same account neither duplicates nor clears the rows.
        QCOMPARE(Items(*w)->rowCount(), 3);
    }

    // A click on empty space leaves the current account current and selected.
    void clickOnEmptySpaceChangesNothing() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        // Row -1 is a click below the last row, on empty space.
        ClickRow(Accounts(*w), -1);
        QCOMPARE(Accounts(*w)->SelectedRow(), 0);
        QCOMPARE(Items(*w)->rowCount(), 3);
        QCOMPARE(CurrentAccount(*w), QStringLiteral("sellerA"));
    }

    // The arrow keys select an account as a click does: the highlighted account is the
    // current one, its items show, and 移除用户 asks about it.
    void arrowKeysChooseTheAccount() {
        WindowFixture f;
        f.AddAccount("sellerA", "pwA", ThreeItems());
        f.AddAccount("sellerB", "pwB");
        auto w = f.OpenWindow();
        // sellerB was added last, so it sits at row 0; Down then moves to row 1, sellerA.
        ClickRow(Accounts(*w), 0);  // sellerB, no items
        QCOMPARE(Items(*w)->rowCount(), 0);
        QTest::keyClick(Accounts(*w), Qt::Key_Down);
        QCOMPARE(Accounts(*w)->SelectedRow(), 1);
        QCOMPARE(CurrentAccount(*w), QStringLiteral("sellerA"));
        QCOMPARE(Items(*w)->rowCount(), 3);
        // Answering no keeps sellerA; the test only checks that the question names it and its 3
        // items.
        f.answers = {false};
        Click(Button(*w, "removeAccount"));
        QCOMPARE(f.questions, std::vector<std::string>{RemoveQuestionText("sellerA", 3)});
    }

    // After the current account is removed none is current: 下载宝贝 asks for one and
    // signs in with nobody's password.
    void removingTheCurrentAccountLeavesNoneCurrent() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        f.AddAccount("sellerB", "pw2");
        auto w = f.OpenWindow();
        // Newest first, so sellerA is at row 1.
        ClickRow(Accounts(*w), 1);  // sellerA
        QCOMPARE(Items(*w)->rowCount(), 3);
        Click(Button(*w, "removeAccount"));
        QCOMPARE(AccountNames(Accounts(*w)), Names({"sellerB"}));
        QCOMPARE(Items(*w)->rowCount(), 0);
        QCOMPARE(CurrentAccount(*w), QString());
        QCOMPARE(Accounts(*w)->SelectedRow(), -1);
        QVERIFY(w->findChild<AccountPanel*>()->CurrentPassword().empty());

        Click(Button(*w, "download"));
        QCOMPARE(f.messages, std::vector<std::string>{NoShopkeeperText()});
        QVERIFY(!Download(*w)->Running());
        QVERIFY(!Progress(*w)->isVisible());
        // Nothing current: remove finds no name and changes nothing.
        f.questions.clear();
        Click(Button(*w, "removeAccount"));
        QVERIFY(f.questions.empty());
        QCOMPARE(ProfileStore(f.dir()).ListShopkeepers(), Names({"sellerB"}));
    }

    // A filter left on never hides the next account's rows.
    void anotherAccountShowsAllItsRows() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        f.AddAccount("sellerB", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        // Filter index 1 shows no rows because no check has run to fill it.
        Filter(*w)->setCurrentIndex(1);  // 掉出搜索: none yet
        QCOMPARE(Items(*w)->rowCount(), 0);
        ClickRow(Accounts(*w), 1);
        // Choosing another account resets the filter to index 0, whose label counts that account's
        // 3 items.
        QCOMPARE(Filter(*w)->currentIndex(), 0);
        QCOMPARE(Items(*w)->rowCount(), 3);
        QCOMPARE(Filter(*w)->itemText(0), Q("全部 (3)"));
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
        if (!add) ClickRow(Accounts(*w), 0);
        // Taken before the limit is lowered, to prove the failed save left the file unchanged.
        const std::string before = f.ProfileBytes();
        bool stayedOpen = false;
        {
            // An 8-byte limit makes any profile save fail; the block ends the limit before the
            // file is read again.
            const FileSizeLimit limit(8);
            if (add) {
                WhenModal([&](QDialog* d) {
                    auto* dlg = qobject_cast<CAddUserDlg*>(d);
                    dlg->NameEdit()->setText(QStringLiteral("sellerB"));
                    QTest::mouseClick(dlg->OkButton(), Qt::LeftButton);
                    stayedOpen = dlg->isVisible();
                    // Rejected either way so the Click returns; the test then checks stayedOpen to
                    // see that a failed save kept the dialog open.
                    dlg->reject();
                });
                Click(Button(*w, "addAccount"));
            } else {
                Click(Button(*w, "removeAccount"));
            }
        }
        // Both a failed add and a failed remove report exactly one save-failed message, and the
        // list keeps only sellerA.
        QCOMPARE(f.messages, std::vector<std::string>{SaveFailedText()});
        if (add) QVERIFY(stayedOpen);
        QCOMPARE(f.ProfileBytes(), before);
        QCOMPARE(AccountNames(Accounts(*w)), Names({"sellerA"}));
    }

    void downloadWithoutAccount() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw");
        auto w = f.OpenWindow();
        // No account was clicked, so download refuses with a message and starts nothing.
        Click(Button(*w, "download"));
        QCOMPARE(f.messages, std::vector<std::string>{NoShopkeeperText()});
        QCOMPARE(Items(*w)->rowCount(), 0);
        QVERIFY(!Download(*w)->Running());
        QVERIFY(!Progress(*w)->isVisible());
    }

    void startCheckOnEmptyList() {
        WindowFixture f;
        auto w = f.OpenWindow();
        // With no items, starting a check refuses with a message and leaves the start button
        // usable.
        Click(Button(*w, "startCheck"));
        QCOMPARE(f.messages,
                 std::vector<std::string>{
                     G("宝贝列表中没有宝贝，选中用户名后点击\"下载宝贝\" 按钮下载宝贝。")});
        QVERIFY(!Check(*w)->Running());
        QVERIFY(Button(*w, "startCheck")->isEnabled());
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
        ClickRow(Accounts(*w), 0);
        DoubleClickRow(Items(*w), 0);
        // One opened URL when a link is expected, none otherwise.
        QCOMPARE(f.opened.size(), opened.isEmpty() ? 0u : 1u);
        if (!opened.isEmpty()) QCOMPARE(f.opened.front().toString(), opened);

        // Double-clicking empty space opens nothing either.
        f.opened.clear();
        // Row -1 double-clicks empty space below the rows.
        DoubleClickRow(Items(*w), -1);
        QVERIFY(f.opened.empty());
        QVERIFY(f.messages.empty());
    }

    // A desktop without a browser says so instead of doing nothing.
    void noBrowserIsTold() {
        WindowFixture f;
        // With browserOpens false every open fails, so both the item link and the latest-version
        // button must each report one message.
        f.browserOpens = false;
        f.AddAccount("sellerA", "pw", {{"item", "http://item.market.test/item.htm?id=7", "7"}});
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        DoubleClickRow(Items(*w), 0);
        QCOMPARE(f.messages,
                 std::vector<std::string>{NoBrowserText("http://item.market.test/item.htm?id=7")});
        f.messages.clear();
        Click(Button(*w, "latestVersion"));
        QCOMPARE(f.messages.size(), std::size_t{1});
    }

    // The fronts turn a worker's calls into signals on the UI thread, in the order told,
    // and never make the worker wait for that thread.
    void frontsNeverWaitForTheUiThread() {
        constexpr int kRows = 300;
        WindowDownloadFront download;
        WindowCheckFront check;
        QStringList events;
        // Rows may arrive in batches; items counts rows seen, and each batch must start at that
        // count, so rows are neither lost nor reordered.
        int items = 0;
        connect(&download, &WindowDownloadFront::RowsRead, this,
                [&](std::vector<ItemRecord>& batch) {
                    QCOMPARE(batch.front().id, std::to_string(items));
                    items += static_cast<int>(batch.size());
                    events << QStringLiteral("items");
                });
        connect(&download, &WindowDownloadFront::PageStarted, this, [&](int page, int soFar) {
            events << QStringLiteral("page %1 %2").arg(page).arg(soFar);
        });
        connect(&download, &WindowDownloadFront::Ended, this,
                [&](const DownloadSummary&) { events << QStringLiteral("download ended"); });
        int verdicts = 0;
        connect(&check, &WindowCheckFront::Reported, this,
                [&](const std::vector<CheckReport>& batch) {
                    // Only reports with begun false are counted, so the 300 RowChecked calls give
                    // 300 whatever RowBegun sends.
                    for (const CheckReport& r : batch) verdicts += !r.begun;
                });
        connect(&check, &WindowCheckFront::Told, this,
                [&](const std::string& text) { events << GbkToQString(text); });
        connect(&check, &WindowCheckFront::Ended, this,
                [&](RunOutcome) { events << QStringLiteral("check ended %1").arg(verdicts); });
        // The worker is joined before this thread serves a single event.
        std::thread worker([&] {
            for (int i = 0; i < kRows; ++i)
                download.ItemRead({G("宝贝") + std::to_string(i), "", std::to_string(i)});
            download.PageBegun(2, kRows);
            download.DownloadEnded({});
            for (int i = 0; i < kRows; ++i) {
                RowRecord record;
                record.row = i;
                record.verdict = Verdict::Normal;
                check.RowBegun(i, record.item);
                check.RowChecked(record);
            }
            check.Message(G("完"));
            check.RunEnded(RunOutcome::Finished);
        });
        worker.join();
        // At least five events: one or more item batches, the page, the download end, the message
        // and the check end.
        QTRY_VERIFY(events.size() >= 5);
        QCOMPARE(items, kRows);
        // From the page event on, the order must match the worker's call order, and the check end
        // must already count all 300 verdicts.
        QCOMPARE(events.mid(events.indexOf(QStringLiteral("page 2 300"))),
                 (QStringList{QStringLiteral("page 2 300"), QStringLiteral("download ended"),
                              Q("完"), QStringLiteral("check ended 300")}));
    }

    void repaintsAreHeldToTheFrameRate() {
        WindowFixture f;
        f.AddAccount("sellerA", "pw", ThreeItems());
        auto w = f.OpenWindow();
        ClickRow(Accounts(*w), 0);
        // Lets the first paints after selecting finish before counting starts.
        QTest::qWait(50);
        int paints = 0;
        PaintCounter counter(&paints);
        Items(*w)->viewport()->installEventFilter(&counter);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 300; ++i) {
            RowRecord record;
            // Rows 0 to 2 in turn with alternating verdicts, so every write changes its cell: row
            // 0 gets Failed at i=0, Normal at i=3, Failed at i=6.
            record.row = i % 3;
            record.verdict = i % 2 ? Verdict::Normal : Verdict::Failed;
            Model(*w)->SetVerdict(record, Verdict::None);
            QCoreApplication::processEvents();
        }
        QTest::qWait(60);
        // About one paint per 16 ms frame plus two to spare; 80 ms elapsed allows 5 + 2 = 7
        // paints.
        const qint64 frames = clock.elapsed() / 16 + 2;
        // Still painted, but not once per write.
        QVERIFY(paints >= 1);
        QVERIFY2(paints <= frames,
                 qPrintable(QStringLiteral("%1 paints in %2 frames").arg(paints).arg(frames)));
    }

    // Qt's own buttons and the save dialog speak Chinese.
    void qtTextsAreChinese() {
        // The translations must install before Qt's own texts come out in Chinese.
        QVERIFY(CSorvaneApp::InstallQtTranslations());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), Q("取消"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Save"), Q("保存(&S)"));
    }

    // F1, the 帮助 button and the context menu's entry open the guide among the program's
    // resources; a guide missing from the install is told, naming the file.
    void helpOpensTheGuide() {
        WindowFixture f;
        const std::string guide = f.dir() + "help/guide.zh_CN.html";
        std::filesystem::create_directories(f.dir() + "help");
        QVERIFY(WriteFile(guide, "<!DOCTYPE html><title>guide</title>"));
        auto w = f.OpenWindow();
        // F1 goes to the active window, so the test waits until this one is active.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const QUrl page = QUrl::fromLocalFile(QString::fromStdString(guide));

        QTest::keyClick(w.get(), Qt::Key_F1);
        QCOMPARE(f.opened, std::vector<QUrl>{page});
        Click(Button(*w, "help"));
        QCOMPARE(f.opened, (std::vector<QUrl>{page, page}));
        QVERIFY(f.messages.empty());

        // With the guide gone, F1 opens nothing more, so two URLs stay opened, and one message
        // names the missing file.
        std::filesystem::remove(guide);
        QTest::keyClick(w.get(), Qt::Key_F1);
        QCOMPARE(f.opened.size(), 2u);
        QCOMPARE(f.messages, std::vector<std::string>{GuideMissingText(guide)});
    }

    // The About box keeps the version and names the licence and the site file in use.
    void aboutNamesTheLicence() {
        WindowFixture f;
        auto w = f.OpenWindow();
        CAboutDlg about(w.get());
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        auto* licence = about.findChild<QLabel*>(QStringLiteral("licence"));
        QVERIFY(licence != nullptr);
        QVERIFY(licence->text().contains(QStringLiteral("GPL-3.0-or-later")));
        // The whole text shows: the label's wrapped lines fit in the box.
        QVERIFY(licence->heightForWidth(licence->width()) <= licence->height());
        QVERIFY(about.findChild<QLabel*>(QStringLiteral("siteFile")) != nullptr);
        SaveScreenshot(&about, "about");
    }

    void latestVersionOpensMakerPage() {
        WindowFixture f;
        auto w = f.OpenWindow();
        Click(Button(*w, "latestVersion"));
        QCOMPARE(f.opened.size(), 1u);
        // One URL opens, and its scheme is http.
        QCOMPARE(f.opened.front().scheme(), QStringLiteral("http"));
    }
};

// Returns a new test instance on each call; this file has no main of its own.
QObject* NewMainWindowTest() { return new MainWindowTest; }

#include "MainWindowTest.moc"
