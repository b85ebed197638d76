// SPDX-License-Identifier: GPL-3.0-or-later
// The window's keyring entry: one click moves every password into the keyring (the
// download still signs in), one more, confirmed, moves them back. Runs under
// tests/support/with-keyring: a keyring of its own, never the user's.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>

#include "app/GbkText.h"
#include "app/ItemTable.h"
#include "app/KeyringEntry.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/WindowFixture.h"
#include "common/Keyring.h"
#include "common/Settings.h"
#include "profile/AccountPasswords.h"
#include "profile/PasswordTexts.h"

using namespace sorvane;
using namespace sorvane::test;

class KeyringWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Without SORVANE_TEST_KEYRING in the environment the test is skipped rather than failed, so a
    // machine that cannot start a keyring daemon still passes the suite.
    void oneClickMovesEveryPasswordAndOneMoreBringsThemBack() {
        if (std::getenv("SORVANE_TEST_KEYRING") == nullptr)
            QSKIP("no keyring daemon could be started here");
        TempDir simDir;
        const std::string catalog = simDir.path() + "catalog.json";
        // The simulated market knows seller kshop with password pw1 and exactly one item, so a
        // download that signs in correctly yields exactly one row.
        QVERIFY(WriteFile(catalog, R"({"sellers": [{"name": "kshop", "password": "pw1",
            "items": [{"id": "9400001", "title": "Key Cup"}]}]})"));
        MarketSimProcess sim({"--catalog", catalog});
        QVERIFY(sim.ok());
        sim.UseAsProxy();
        WindowFixture f;
        f.AddAccount("kshop", "pw1");
        // The account gone has a password the market does not know; it exists only to be removed
        // later and then looked up in the keyring.
        f.AddAccount("gone", "pw9");
        const std::string notify = f.dir() + "notify.json";
        // A mail password in the notify file lets the test check that it leaves the file with the
        // account passwords and comes back with them.
        QVERIFY(WriteFile(notify, R"({"mail": {"url": "smtps://smtp.example.com",
            "from": "a@example.com", "to": ["b@example.com"], "user": "a", "password": "mailpw"}})"));
        Settings settings;
        QVERIFY(settings.Load(f.dir() + Settings::kFileName));
        // The settings are loaded from the fixture's file and made current, so CurrentSettings
        // reflects what the keyring entry writes back to that file.
        UseSettings(settings);
        auto w = f.OpenWindow();

        QMenu menu;
        QAction* entry = KeyringEntry::AddTo(menu, w.get(), f.dir());
        // The entry starts unchecked because nothing has turned the keyring on yet.
        QVERIFY(entry->isCheckable() && !entry->isChecked());
        // One trigger with no answers queued: moving into the keyring asks nothing.
        entry->trigger();
        QVERIFY(CurrentSettings().Keyring());
        // The flag must reach the settings file, not only the settings in memory.
        QVERIFY(ReadFile(f.dir() + Settings::kFileName).find("\"keyring\": true") !=
                std::string::npos);
        // Each account stays in the profile with an empty pass and keyring="1"; on failure the
        // whole profile is printed.
        QVERIFY2(f.ProfileBytes().find("pass=\"\" keyring=\"1\"") != std::string::npos,
                 f.ProfileBytes().c_str());
        QVERIFY(ReadFile(notify).find("mailpw") == std::string::npos);
        // Two accounts were added, and the message reports 2.
        QVERIFY(GbkToQString(f.messages.back()).startsWith(Q("已把2个密码移入系统钥匙环")));

        // An account removed takes its password out of the keyring.
        const std::vector<std::string> names = AccountNames(Accounts(*w));
        // The list's order is not the order of adding, so each row is found by name; a missing
        // name gives names.size().
        const auto row = [&](const char* name) {
            return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
        };
        ClickRow(Accounts(*w), row("gone"));
        QCOMPARE(CurrentAccount(*w), QStringLiteral("gone"));
        Click(Button(*w, "removeAccount"));
        std::string left;
        QCOMPARE(Keyring::Lookup(AccountPasswords::kKeyringKind, "gone", left),
                 Keyring::Result::NotFound);

        // The download signs in with the keyring's password.
        ClickRow(Accounts(*w), 0);  // the one left
        QCOMPARE(CurrentAccount(*w), QStringLiteral("kshop"));
        Click(Button(*w, "download"));
        // The download runs asynchronously; the window is polled for up to 30 seconds until idle.
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 30000);
        // The profile now holds an empty pass, so one row here means the sign-in used pw1 from the
        // keyring.
        QCOMPARE(Items(*w)->rowCount(), 1);

        // Back into the files only when the seller confirms it.
        QMenu again;
        // A fresh menu reads the current setting, so this entry starts checked.
        QAction* checked = KeyringEntry::AddTo(again, w.get(), f.dir());
        QVERIFY(checked->isChecked());
        // A declined confirmation leaves the keyring on and pw1 out of the profile.
        f.answers = {false};
        checked->trigger();
        QCOMPARE(f.questions.back(), TextAskPasswordsToFile());
        QVERIFY(CurrentSettings().Keyring());
        QVERIFY(f.ProfileBytes().find("pw1") == std::string::npos);
        f.answers = {true};
        checked->trigger();
        // On failure the last message is printed to show why the move back did not happen.
        QVERIFY2(!CurrentSettings().Keyring(),
                 GbkToQString(f.messages.back()).toUtf8().constData());
        QVERIFY(f.ProfileBytes().find("pass=\"pw1\"") != std::string::npos);
        // Both the account password and the mail password are back in their files.
        QVERIFY(ReadFile(notify).find("\"password\": \"mailpw\"") != std::string::npos);
    }
};

// QTEST_MAIN gives this test its own main, so it runs as a separate program.
QTEST_MAIN(KeyringWindowTest)

#include "KeyringWindowTest.moc"
