// SPDX-License-Identifier: GPL-3.0-or-later
// 提醒设置… and 定时检测… in the window, and the window's own messages: settings saved where
// sorvane-check reads them, test buttons answered by receivers on loopback, units written
// to a temporary config folder (the user manager replaced), and the timer's run delivering
// what the window set up.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/AlertController.h"
#include "app/CheckController.h"
#include "app/MainWindow.h"
#include "app/NotifyDlg.h"
#include "app/ReportList.h"
#include "app/ScheduleDlg.h"
#include "app/WindowFixture.h"
#include "console/ConsoleProcess.h"
#include "download/DownloadFront.h"
#include "notify/NotifySettings.h"
#include "notify/NotifyTexts.h"
#include "record/HistoryStore.h"
#include "schedule/UnitName.h"
#include "schedule/UserManager.h"
#include "support/DroppingShop.h"
#include "support/HookReceiver.h"
#include "support/ScopedEnv.h"
#include "support/SilentPort.h"
#include "support/SimFixture.h"
#include "support/SmtpSink.h"

using namespace sorvane;
using namespace sorvane::test;
using nlohmann::json;

namespace {

// Every item link in these tests is this prefix followed by the item id, so a link is checked by
// searching for kLink plus the id, as with 8830006 for 己款.
const char* kLink = "http://item.market.test/item.htm?id=";

// A user manager that answers `state` and records what it was asked; the real one is never
// touched.
class FakeManager {
public:
    // Installs a runner that records each call as its first argument plus, when there are more,
    // its last one; so {"daemon-reload"} is recorded as daemon-reload, and a call ending in a
    // timer name as the command and that name. Only is-system-running prints the state, and it
    // exits 0 for running and 1 otherwise; every other command succeeds with no output. The lambda
    // holds this, so the object must outlive the window's use of the manager.
    explicit FakeManager(std::string state) : m_state(std::move(state)) {
        UserManager::SetRunner([this](const std::vector<std::string>& args, std::string& out) {
            calls << QString::fromStdString(args[0] + (args.size() > 1 ? " " + args.back() : ""));
            if (args[0] != "is-system-running") return 0;
            out = m_state + "\n";
            return m_state == "running" ? 0 : 1;
        });
    }
    // An empty runner puts the real systemctl back, so later tests never reach this object once it
    // is gone.
    ~FakeManager() { UserManager::SetRunner(nullptr); }
    // Changes the answer that the next is-system-running gets, which lets one dialog session see
    // the manager go from offline to running.
    void SetState(std::string state) { m_state = std::move(state); }
    // Public, so a test can clear it between steps and compare it, in order, with the calls it
    // expects.
    QStringList calls;

private:
    std::string m_state;
};

// DroppingShop's items as a list stored before, 丙款 aside.
std::vector<ItemRecord> ShopItems() {
    // Each record is name, link and id, and the link is kLink followed by the id.
    return {{G("甲款"), std::string(kLink) + "8830001", "8830001"},
            {G("乙款"), std::string(kLink) + "8830002", "8830002"},
            {G("己款"), std::string(kLink) + "8830006", "8830006"}};
}

// Finds a child by object name. A missing one stops the whole test executable through qFatal
// instead of failing one check, so a renamed widget shows at once.
template <typename T>
T* Part(QWidget* dialog, const char* name) {
    T* part = dialog->findChild<T*>(QLatin1String(name));
    if (part == nullptr) qFatal("the dialog has no %s", name);
    return part;
}

// Sets the text directly, as if typed, with no key events.
void Type(QWidget* dialog, const char* name, const QString& text) {
    Part<QLineEdit>(dialog, name)->setText(text);
}

// A web hook row of the settings dialog, of the kind labelled `kind`.
void AddHook(QWidget* dialog, const std::string& url, const char* kind) {
    // The new row is taken to be the last one. Column 0 holds the URL and column 1 a combo box of
    // kinds, chosen by its visible label; a label that is not in the list gives index -1, which
    // leaves no kind selected.
    Click(Part<QPushButton>(dialog, "addHook"));
    auto* hooks = Part<QTableWidget>(dialog, "hooks");
    const int row = hooks->rowCount() - 1;
    hooks->item(row, 0)->setText(QString::fromStdString(url));
    auto* kinds = qobject_cast<QComboBox*>(hooks->cellWidget(row, 1));
    kinds->setCurrentIndex(kinds->findText(Q(kind)));
}

// The words of the service's ExecStart line as the manager starts them for `account`.
std::vector<std::string> ExecStart(const std::string& service, const std::string& account) {
    // Looks for the first ExecStart= that starts a line after a newline; a unit with none gives an
    // empty list.
    const std::string unit = ReadFile(service);
    const std::size_t at = unit.find("\nExecStart=");
    if (at == std::string::npos) return {};
    // at points at the newline, so the value starts 11 characters on, past the newline and the 10
    // characters of ExecStart=, and runs to the next newline; with none, npos makes the length
    // huge and substr takes the rest.
    std::istringstream line(unit.substr(at + 11, unit.find('\n', at + 1) - at - 11));
    std::vector<std::string> words;
    for (std::string word; line >> word;) {
        // A word that starts with a quote loses its first and last character, so "shop01" becomes
        // shop01.
        if (word.size() > 1 && word.front() == '"') word = word.substr(1, word.size() - 2);
        words.push_back(word == "%I" ? account : word);
    }
    return words;
}

// Runs the command through the shell with both streams sent to said.txt in dir, and returns the
// exit status, a colon and what was printed; a silent success reads "0:". dir must end with a
// separator.
std::string Exec(const std::string& command, const std::string& dir) {
    const std::string file = dir + "said.txt";
    const int status = std::system((command + " > '" + file + "' 2>&1").c_str());
    return std::to_string(status) + ":" + ReadFile(file);
}

}  // namespace

class AlertWindowTest : public QObject {
    Q_OBJECT

private slots:
    // One session of the settings dialog opens on a file the reader rejects. A save is refused for
    // a bad sender, test sends go to a mail sink and to two hooks, and then a save succeeds.
    // Afterwards the file, its mode and a second opening are checked.
    void settingsAreSavedAndEachChannelTested() {
        TempDir config;
        ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", config.path());
        // no_proxy keeps requests to the loopback receivers off any proxy the environment names.
        env.Set("no_proxy", "127.0.0.1");
        SmtpSink mail;
        QVERIFY(mail.ok());
        // Both hooks answer HTTP 200; /refused differs only by its nonzero errcode and its errmsg,
        // which the dialog must report.
        const HookReceiver hooks({{"/ok", {200, R"({"errcode":0,"errmsg":"ok"})"}},
                                  {"/refused", {200, R"({"errcode":93000,"errmsg":"bad hook"})"}}});
        WindowFixture f;
        auto w = f.OpenWindow();
        const std::string path = config.path() + "sorvane/notify.json";
        // A file its reader refuses is told, and left as it is until a save replaces it.
        std::filesystem::create_directories(config.path() + "sorvane");
        // The file holds only a port, and the dialog must name mail.port when it opens; the
        // contents are compared byte for byte after the refused save.
        const std::string refused = R"({"mail": {"port": 25}})";
        QVERIFY(WriteFile(path, refused));

        // onDialog acts on the dialog the action opens, before trigger returns, so the checks
        // after trigger see everything the dialog did.
        f.onDialog = [&](QDialog* d) {
            auto* dlg = qobject_cast<NotifyDlg*>(d);
            QVERIFY(dlg != nullptr);
            QVERIFY(Part<QLabel>(dlg, "fileError")->isVisibleTo(dlg));
            QVERIFY(Part<QLabel>(dlg, "fileError")->text().contains(Q("mail.port")));
            Type(dlg, "mailUrl", QString::fromStdString(mail.Url()));
            Type(dlg, "mailFrom", Q("nobody"));
            // Recipients are separated by a full-width comma, which must split like an ASCII one;
            // the saved list has two entries and is shown back joined by ", ".
            Type(dlg, "mailTo", Q("店长@example.com，boss@example.com"));
            Type(dlg, "mailPassword", Q("秘密"));
            AddHook(dlg, hooks.Url("/ok"), "企业微信");
            AddHook(dlg, hooks.Url("/refused"), "钉钉");
            Part<QCheckBox>(dlg, "allCauses")->setChecked(true);

            // What the file's reader refuses is refused here, by its key, and nothing saved.
            Click(Part<QPushButton>(dlg, "save"));
            // A single message box names mail.from, because "nobody" is not accepted as a sender.
            QCOMPARE(f.messages.size(), std::size_t(1));
            QVERIFY2(f.messages[0].find("mail.from") != std::string::npos, f.messages[0].c_str());
            QCOMPARE(ReadFile(path), refused);
            // The mail test runs the same check and writes its complaint into mailResult instead
            // of a message box; nothing is sent, as only one mail arrives in the end.
            Click(Part<QPushButton>(dlg, "testMail"));
            QVERIFY(Part<QLabel>(dlg, "mailResult")->text().contains(Q("mail.from")));
            Type(dlg, "mailFrom", Q("sorvane@example.com"));

            // Each test button answers with what the other side said, the window going on.
            auto* table = Part<QTableWidget>(dlg, "hooks");
            auto* hookResult = Part<QLabel>(dlg, "hookResult");
            // The hook test sends to the current row's hook, so the row is selected first.
            table->setCurrentCell(0, 0);
            Click(Part<QPushButton>(dlg, "testHook"));
            // The button is disabled while the send is in flight; Testing() reports the same, and
            // each wait allows the send up to 20 seconds.
            QVERIFY(!Part<QPushButton>(dlg, "testHook")->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->Testing(), 20000);
            QVERIFY2(hookResult->text().startsWith(Q("已送达")), qPrintable(hookResult->text()));
            table->setCurrentCell(1, 0);
            Click(Part<QPushButton>(dlg, "testHook"));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->Testing(), 20000);
            // The refused hook answered HTTP 200, yet the result reads 未送达 with the errmsg, so
            // delivery is judged by the body of the answer.
            QVERIFY2(hookResult->text().startsWith(Q("未送达")) &&
                         hookResult->text().contains(Q("bad hook")),
                     qPrintable(hookResult->text()));
            Click(Part<QPushButton>(dlg, "testMail"));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->Testing(), 20000);
            QVERIFY2(Part<QLabel>(dlg, "mailResult")->text().startsWith(Q("已送达")),
                     qPrintable(Part<QLabel>(dlg, "mailResult")->text()));
            // With a valid sender the save goes through and the dialog is accepted.
            Click(Part<QPushButton>(dlg, "save"));
            QCOMPARE(dlg->result(), int(QDialog::Accepted));
        };
        w->findChild<QAction*>(QStringLiteral("notifySettings"))->trigger();
        // Still one message: neither the test sends nor the final save raised another box.
        QCOMPARE(f.messages.size(), std::size_t(1));

        const auto mails = mail.Mails();
        QCOMPARE(mails.size(), std::size_t(1));
        // The full-width comma split gives two addresses, with no surrounding space.
        QCOMPARE(mails[0].to, (std::vector<std::string>{"店长@example.com", "boss@example.com"}));
        QCOMPARE(MailHeader(mails[0].data, "Subject"), std::string("宝贝屏蔽检测：测试提醒"));
        // The /ok hook got exactly one post from its test button, and both kinds post msgtype
        // text, DingTalk included.
        QCOMPARE(hooks.Posts("/ok").size(), std::size_t(1));
        QVERIFY(json::parse(hooks.Posts("/ok")[0].body).at("msgtype") == "text");
        QVERIFY(json::parse(hooks.Posts("/refused")[0].body).at("msgtype") == "text");

        // Saved where sorvane-check reads it, owner-only, and shown again as saved.
        struct stat st {};
        QCOMPARE(::stat(path.c_str(), &st), 0);
        // The permission bits, with the file type masked off by 0777, must be exactly 0600, since
        // the file carries the mail password read back below.
        QCOMPARE(st.st_mode & 0777, 0600u);
        NotifySettings saved;
        std::string error;
        QVERIFY2(NotifySettingsFile::Load(path, saved, error), error.c_str());
        QCOMPARE(saved.mail.from, std::string("sorvane@example.com"));
        QCOMPARE(saved.mail.password, std::string("秘密"));
        QCOMPARE(saved.webhooks.size(), std::size_t(2));
        // Hooks are saved in table order, so index 1 is the one added as 钉钉.
        QVERIFY(saved.webhooks[1].kind == WebhookKind::DingTalk);
        // Only allCauses was ticked; dailySummary and desktop were never touched and are saved
        // false.
        QVERIFY(saved.rules.allCauses && !saved.rules.dailySummary && !saved.desktop);
        f.onDialog = [&](QDialog* d) {
            // The recipients come back joined by a comma and a space, not as typed.
            QCOMPARE(Part<QLineEdit>(d, "mailTo")->text(), Q("店长@example.com, boss@example.com"));
            QCOMPARE(Part<QTableWidget>(d, "hooks")->rowCount(), 2);
        };
        w->findChild<QAction*>(QStringLiteral("notifySettings"))->trigger();
    }

    // Schedules one of two accounts at 21:05 with downloading off: first with no user manager,
    // then with one running, then the dialog is reopened and the schedule removed. Units go to the
    // temporary config folder.
    void scheduleWritesUnitsAndEnablesThemOrGivesTheCrontabLine() {
        TempDir config;
        ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", config.path());
        // The manager starts offline, so the first save must fall back to the crontab line.
        FakeManager manager("offline");
        WindowFixture f;
        f.AddAccount(G("小雨服饰"), "pw");
        f.AddAccount("shop01", "pw");
        auto w = f.OpenWindow();
        const std::string program = config.path() + "bin/sorvane-check";
        std::filesystem::create_directories(config.path() + "bin");
        // The program path is a one-line shell script that only its owner can run; nothing in this
        // test runs it.
        QVERIFY(WriteFile(program, "#!/bin/sh\n"));
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const std::string units = config.path() + "systemd/user/";
        // Unit paths come from CheckUnitName, so the test follows whatever escaping the dialog
        // applies to a Chinese account name.
        const std::string timer = units + CheckUnitName("小雨服饰", "timer");
        const std::string service = units + CheckUnitName("小雨服饰", "service");

        f.onDialog = [&](QDialog* d) {
            auto* dlg = qobject_cast<ScheduleDlg*>(d);
            QVERIFY(dlg != nullptr);
            dlg->SetProgram(program);
            auto* list = Part<QListWidget>(dlg, "accounts");
            // Accounts are listed with 小雨服饰 first, and only that one is ticked.
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->item(0)->text(), Q("小雨服饰"));
            list->item(0)->setCheckState(Qt::Checked);
            Part<QTimeEdit>(dlg, "time")->setTime(QTime(21, 5));
            Part<QCheckBox>(dlg, "download")->setChecked(false);

            // No user manager: the units are written all the same, and the crontab line shown.
            Click(Part<QPushButton>(dlg, "save"));
            QVERIFY(std::filesystem::exists(timer) && std::filesystem::exists(service));
            QVERIFY(!std::filesystem::exists(units + CheckUnitName("shop01", "timer")));
            QVERIFY(Part<QLabel>(dlg, "result")->text().contains(Q("crontab -e")));
            QVERIFY(Part<QPlainTextEdit>(dlg, "crontab")->isVisibleTo(dlg));
            // Cron takes the minute before the hour, so 21:05 becomes "5 21 * * *". The program
            // and the account are single-quoted, and with downloading off no --download appears.
            QCOMPARE(Part<QPlainTextEdit>(dlg, "crontab")->toPlainText(),
                     QString::fromStdString("5 21 * * * '" + program +
                                            "' --scheduled --quiet --account '小雨服饰'"));
            // Only the state query reached the manager; nothing is reloaded or enabled while it is
            // offline.
            QCOMPARE(manager.calls, QStringList{QStringLiteral("is-system-running")});
            QVERIFY(Part<QLabel>(dlg, "state")->text().contains(Q("小雨服饰：下次检测 ")));
            // The state label covers every account, scheduled or not.
            QVERIFY(Part<QLabel>(dlg, "state")->text().contains(Q("shop01：没有定时检测")));

            // With one: enabled by its escaped name.
            manager.SetState("running");
            manager.calls.clear();
            Click(Part<QPushButton>(dlg, "save"));
            const QString name = QString::fromStdString(CheckUnitName("小雨服饰", "timer"));
            // The units are re-read before the timer is enabled, and the recorded enable ends with
            // the escaped timer name.
            QCOMPARE(manager.calls, (QStringList{QStringLiteral("is-system-running"),
                                                 QStringLiteral("daemon-reload"),
                                                 QStringLiteral("enable ") + name}));
            // With a manager running, the crontab box is hidden again.
            QVERIFY(!Part<QPlainTextEdit>(dlg, "crontab")->isVisibleTo(dlg));
            QVERIFY(Part<QLabel>(dlg, "result")->text().contains(Q("已设置并启用")));
        };
        w->findChild<QAction*>(QStringLiteral("schedule"))->trigger();
        // OnCalendar holds the time for every day with the seconds zeroed, so 21:05 becomes *-*-*
        // 21:05:00.
        QVERIFY(ReadFile(timer).find("\nOnCalendar=*-*-* 21:05:00\n") != std::string::npos);

        // Verification is skipped, not failed, where systemd-analyze is absent or cannot start its
        // manager.
        if (std::system("command -v systemd-analyze > /dev/null 2>&1") != 0) {
            qInfo("systemd-analyze is not installed: the units are not verified");
        } else {
            const std::string said = Exec(
                "systemd-analyze verify --man=no '" + timer + "' '" + service + "'", config.path());
            if (said.find("Failed to initialize manager") != std::string::npos)
                qInfo("systemd-analyze cannot run here: the units are not verified");
            else
                QCOMPARE(said, std::string("0:"));
        }

        // Opened again, it shows the schedule; unticked, it is removed and disabled.
        manager.calls.clear();
        // The reopened dialog must show the saved schedule: the time 21:05, 小雨服饰 ticked and shop01
        // not.
        f.onDialog = [&](QDialog* d) {
            QCOMPARE(Part<QTimeEdit>(d, "time")->time(), QTime(21, 5));
            auto* list = Part<QListWidget>(d, "accounts");
            QCOMPARE(list->item(0)->checkState(), Qt::Checked);
            QCOMPARE(list->item(1)->checkState(), Qt::Unchecked);
            // removeAll takes effect without a save and names the account whose check it
            // cancelled.
            Click(Part<QPushButton>(d, "removeAll"));
            QVERIFY2(Part<QLabel>(d, "result")->text().contains(Q("已取消 小雨服饰 的定时检测")),
                     qPrintable(Part<QLabel>(d, "result")->text()));
        };
        w->findChild<QAction*>(QStringLiteral("schedule"))->trigger();
        // Both unit files are deleted, and a disable naming the timer was sent; the other calls
        // around it are not checked.
        QVERIFY(!std::filesystem::exists(timer) && !std::filesystem::exists(service));
        QVERIFY(manager.calls.contains(QStringLiteral("disable ") +
                                       QString::fromStdString(CheckUnitName("小雨服饰", "timer"))));
    }

    // A check started from the main window posts one message to each hook. /down fails every time,
    // and the status line and the history record its three tries. A download whose sign-in fails
    // is then reported the same way.
    void theWindowsCheckAndFailedDownloadSendTheirMessages() {
        TempDir config;
        ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", config.path());
        env.Set("SORVANE_ALERT_RETRY_MS", "10");
        const HookReceiver hooks(
            {{"/ok", {200, R"({"errcode":0,"errmsg":"ok"})"}}, {"/down", {500, "down"}}});
        NotifySettings settings;
        // Two hooks are set: /ok answers errcode 0 and /down answers HTTP 500 with a plain body.
        settings.webhooks = {{hooks.Url("/ok"), WebhookKind::WeCom},
                             {hooks.Url("/down"), WebhookKind::Generic}};
        std::string error;
        // Settings are written straight to the file the window reads, not through the dialog.
        QVERIFY(NotifySettingsFile::Save(config.path() + "sorvane/notify.json", settings, error));
        SimFixture sim(DroppingShop(2));
        QVERIFY(sim.ok());
        ScopedEnv direct;  // after the simulator, which sets the proxy
        direct.Set("no_proxy", "127.0.0.1");

        WindowFixture f;
        f.AddAccount("shop01", "pw", ShopItems());
        f.AddAccount("shop02", "wrong");
        auto w = f.OpenWindow();
        // No pause between items, which keeps the check short.
        Check(*w)->Options().pause = std::chrono::milliseconds(0);
        auto* alerts = w->findChild<AlertController*>();
        ClickRow(Accounts(*w), 1);  // the last added is on top
        QCOMPARE(CurrentAccount(*w), Q("shop01"));
        Click(Button(*w, "startCheck"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 60000);
        // The window going idle only ends the check, and alerts may still be sending, so the test
        // waits for those as well.
        QTRY_VERIFY_WITH_TIMEOUT(!alerts->Sending(), 20000);

        const auto posts = hooks.Posts("/ok");
        QVERIFY2(posts.size() == 1, qPrintable(StatusText(*w)));
        const auto text = json::parse(posts[0].body).at("text").at("content").get<std::string>();
        // The text starts with the account and the count of dropped items, then gives a line per
        // item with its verdict and link; here only 己款 dropped.
        QVERIFY2(text.rfind("shop01：1个宝贝掉出搜索\n", 0) == 0, text.c_str());
        QVERIFY2(text.find(std::string("己款：该宝贝可能被屏蔽！")) != std::string::npos &&
                     text.find(std::string(kLink) + "8830006") != std::string::npos,
                 text.c_str());
        // /down got three posts, all answered with 500.
        QCOMPARE(hooks.Posts("/down").size(), std::size_t(3));
        QVERIFY2(StatusText(*w).startsWith(Q("检测完毕！")) &&
                     StatusText(*w).contains(Q("提醒发送失败（群机器人：") +
                                             QString::fromStdString(hooks.Url("/down")) +
                                             Q("，试了 3 次）")),
                 qPrintable(StatusText(*w)));
        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        std::vector<AlertRecord> kept = history.Alerts("shop01");
        QCOMPARE(kept.size(), std::size_t(2));
        // There is one record per hook: the /ok one comes first and is sent, and the /down one is
        // unsent after 3 attempts. Both share the nonzero id of the run that raised them.
        QVERIFY(kept[0].sent && !kept[1].sent && kept[1].attempts == 3);
        QVERIFY(kept[0].runId != 0 && kept[0].runId == kept[1].runId);

        // A download whose sign-in fails is told too.
        ClickRow(Accounts(*w), 0);
        Click(Button(*w, "download"));
        QTRY_VERIFY_WITH_TIMEOUT(Idle(*w), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!alerts->Sending(), 20000);
        // A second post to /ok, its text led by the account and the login failure.
        QCOMPARE(hooks.Posts("/ok").size(), std::size_t(2));
        const auto login =
            json::parse(hooks.Posts("/ok")[1].body).at("text").at("content").get<std::string>();
        QVERIFY2(login.rfind("shop02：登录失败，本次未检测\n", 0) == 0, login.c_str());
        kept = history.Alerts("shop02");
        // Again there is one record per hook, now for shop02.
        QCOMPARE(kept.size(), std::size_t(2));
        QVERIFY(kept[0].runId != 0);
    }

    // Closed while a mail server that never answers holds a message, with another waiting:
    // the window goes at once, and both messages are kept as not sent because it closed.
    void closingTheWindowEndsASendThatHangsAndKeepsTheMessages() {
        TempDir config;
        ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", config.path());
        env.Set("no_proxy", "127.0.0.1");
        // Mail goes to the silent port with no user or password, so the first message stalls there
        // and the second waits behind it.
        SilentPort silent;
        QVERIFY(silent.ok());
        NotifySettings settings;
        settings.mail = MailSettings{"smtp://127.0.0.1:" + std::to_string(silent.port()),
                                     "sorvane@example.com",
                                     {"boss@example.com"},
                                     "",
                                     ""};
        std::string error;
        QVERIFY(NotifySettingsFile::Save(config.path() + "sorvane/notify.json", settings, error));

        WindowFixture f;
        f.AddAccount("shop01", "pw");
        auto w = f.OpenWindow();
        auto* alerts = w->findChild<AlertController*>();
        DownloadSummary failed;
        failed.outcome = DownloadOutcome::LoginFailed;
        // Two failed downloads queue two messages on the one mail channel.
        alerts->DownloadEnded("shop01", failed);
        alerts->DownloadEnded("shop01", failed);
        // One message is in flight and one is queued before the window closes.
        QVERIFY(silent.Reached(std::chrono::seconds(10)));  // the first is with the server

        QElapsedTimer closing;
        closing.start();
        // The timing covers both close() and the window's destruction, and the stalled send must
        // end within them.
        QVERIFY(w->close());
        w.reset();
        const qint64 took = closing.elapsed();
        qInfo("the window closed in %lld ms", static_cast<long long>(took));
        // Passing within 3 seconds shows that the send to a server that never answers was cut off.
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));

        HistoryStore history(f.dir() + "profile/");
        QVERIFY(history.Open());
        const std::vector<AlertRecord> kept = history.Alerts("shop01");
        QCOMPARE(kept.size(), std::size_t(2));
        for (const AlertRecord& k : kept) {
            // Both stay unsent on the mail channel, with the stopped text as their answer and a
            // nonzero run id.
            QVERIFY(!k.sent && k.channel == "mail" && k.runId != 0);
            QCOMPARE(QString::fromStdString(k.answer), QString::fromStdString(TextAlertStopped()));
            QVERIFY(k.subject.rfind("shop01：登录失败", 0) == 0);
        }
        // The message in flight counts its one attempt; the queued one was never tried.
        QCOMPARE(kept[0].attempts, 1);
        QCOMPARE(kept[1].attempts, 0);
    }

    // Done when: set up in the window, the timer's run mails and posts the two items that
    // dropped out, with their links.
    void theTimersRunDeliversWhatTheWindowSetUp() {
        // SORVANE_CHECK must name the built sorvane-check program, which the service unit will
        // point at.
        const char* check = std::getenv("SORVANE_CHECK");
        QVERIFY(check != nullptr);
        TempDir home;
        ScopedEnv env;
        // Separate config and data folders under one temporary home.
        env.Set("XDG_CONFIG_HOME", home.path() + "config");
        env.Set("XDG_DATA_HOME", home.path() + "data");
        env.Set("SORVANE_ALERT_RETRY_MS", "10");
        // The timer's run reads the profile of an installed program.
        const std::string profile = home.path() + "data/sorvane/profile/";
        std::filesystem::create_directories(profile);
        // The profile lists shop01 with its password and no items.
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n"
            "<zhanggui name=\"shop01\" pass=\"pw\">\n</zhanggui>\n</data>\n";
        QVERIFY(WriteFile(profile + "baobei.data", xml));
        SmtpSink mail;
        QVERIFY(mail.ok());
        const HookReceiver hooks({{"/wecom", {200, R"({"errcode":0,"errmsg":"ok"})"}}});
        // The manager answers running, so the save enables the timer and raises no message box;
        // messages is checked empty after both dialogs.
        FakeManager manager("running");

        WindowFixture f;
        f.AddAccount("shop01", "pw");
        auto w = f.OpenWindow();
        f.onDialog = [&](QDialog* d) {
            Type(d, "mailUrl", QString::fromStdString(mail.Url()));
            Type(d, "mailFrom", Q("sorvane@example.com"));
            Type(d, "mailTo", Q("店长@example.com"));
            AddHook(d, hooks.Url("/wecom"), "企业微信");
            Click(Part<QPushButton>(d, "save"));
        };
        w->findChild<QAction*>(QStringLiteral("notifySettings"))->trigger();
        f.onDialog = [&](QDialog* d) {
            // The dialog is pointed at the built program so that ExecStart names it; downloading
            // is left as the dialog has it, which must give --download below.
            qobject_cast<ScheduleDlg*>(d)->SetProgram(check);
            Part<QListWidget>(d, "accounts")->item(0)->setCheckState(Qt::Checked);
            Click(Part<QPushButton>(d, "save"));
        };
        w->findChild<QAction*>(QStringLiteral("schedule"))->trigger();
        QVERIFY(f.messages.empty());

        const std::vector<std::string> words =
            ExecStart(home.path() + "config/systemd/user/sorvane-check@shop01.service", "shop01");
        QVERIFY(!words.empty());
        QCOMPARE(words[0], std::string(check));
        const std::vector<std::string> args(words.begin() + 1, words.end());
        QCOMPARE(args, (std::vector<std::string>{"--scheduled", "--download", "--quiet",
                                                 "--account", "shop01"}));
        // The simulator starts on DroppingShop(1), and its catalog is replaced by DroppingShop(2)
        // between the two runs.
        SimFixture sim(DroppingShop(1));
        QVERIFY(sim.ok());
        ScopedEnv direct;
        direct.Set("no_proxy", "127.0.0.1");
        ConsoleRun first = RunConsole(home.path(), args);
        QVERIFY2(first.status == 0, first.err.c_str());
        // The first run must exit 0 and send nothing, so everything checked below comes from the
        // second run.
        QVERIFY(mail.Mails().empty() && hooks.Posts("/wecom").empty());
        const std::string catalog = sim.dir().path() + "catalog.json";
        QVERIFY(WriteFile(catalog + ".new", DroppingShop(2)));
        // The catalog is written aside and renamed into place, so the simulator never reads a
        // half-written file; on POSIX, rename replaces the target in one step.
        QCOMPARE(std::rename((catalog + ".new").c_str(), catalog.c_str()), 0);
        ConsoleRun second = RunConsole(home.path(), args);
        // The second run, which finds items dropped, exits with status 1.
        QVERIFY2(second.status == 1, second.err.c_str());

        const auto mails = mail.Mails();
        QCOMPARE(mails.size(), std::size_t(1));
        QCOMPARE(MailHeader(mails[0].data, "Subject"), std::string("shop01：2个宝贝掉出搜索"));
        const auto posts = hooks.Posts("/wecom");
        QCOMPARE(posts.size(), std::size_t(1));
        const auto posted = json::parse(posts[0].body).at("text").at("content").get<std::string>();
        // The mail body and the hook text must both list 乙款 with 排名下降 and 己款 with 该宝贝可能被屏蔽！, each
        // with its link, and neither may mention 甲款.
        for (const std::string& body : {MailBody(mails[0].data), posted}) {
            QVERIFY2(body.find("乙款：排名下降") != std::string::npos &&
                         body.find(std::string(kLink) + "8830002") != std::string::npos &&
                         body.find("己款：该宝贝可能被屏蔽！") != std::string::npos &&
                         body.find(std::string(kLink) + "8830006") != std::string::npos &&
                         body.find("甲款") == std::string::npos,
                     body.c_str());
        }

        // The schedule dialog tells the timer's last run.
        auto history = std::make_shared<HistoryStore>(profile);
        QVERIFY(history->Open());
        // The dialog is built directly on the profile's history, not through the window, so its
        // state line shows what the timer's run recorded.
        ScheduleDlg dialog({"shop01"}, history);
        const QString state = Part<QLabel>(&dialog, "state")->text();
        QVERIFY2(state.contains(Q("上次定时检测 ")) && state.contains(Q("可能被屏蔽 1")) &&
                     state.contains(Q("提醒已发送")),
                 qPrintable(state));
    }
};

// This factory is called by the shared test main, which owns and deletes the object.
QObject* NewAlertWindowTest() { return new AlertWindowTest; }

#include "AlertWindowTest.moc"
