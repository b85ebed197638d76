// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MainWindow.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>

#include "app/AboutDlg.h"
#include "app/AccountPanel.h"
#include "app/AlertController.h"
#include "app/AppIcon.h"
#include "app/AppTexts.h"
#include "app/CheckController.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/DownloadController.h"
#include "app/GbkText.h"
#include "app/HelpGuide.h"
#include "app/ItemModel.h"
#include "app/ItemPanel.h"
#include "app/ItemTable.h"
#include "app/KeyringEntry.h"
#include "app/NotifyDlg.h"
#include "app/ProgressDlg.h"
#include "app/RepaintThrottle.h"
#include "app/ScheduleDlg.h"
#include "app/Skin.h"
#include "app/StatusArea.h"
#include "app/UiHooks.h"
#include "check/CheckTexts.h"
#include "check/RunSummary.h"
#include "common/Config.h"
#include "common/Version.h"
#include "download/DownloadTexts.h"
#include "notify/NotifySettings.h"
#include "profile/AccountPasswords.h"
#include "profile/ProfileStore.h"
#include "record/HistoryStore.h"

namespace sorvane {

namespace {

// The ini key for the window size: read once in the constructor, written back only when a close is
// accepted.
const QString kSizeKey = QStringLiteral("window/size");

}  // namespace

MainWindow::MainWindow(std::string dataDir, std::string resourceDir, QWidget* parent)
    : QWidget(parent), m_dataDir(std::move(dataDir)), m_resourceDir(std::move(resourceDir)) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromUtf8("Sorvane 宝贝屏蔽检测 %1 版 （更新日期：2010-08-16）")
                       .arg(QLatin1String(config::kVersion)));
    setWindowIcon(AppIcon());
    setFont(DialogFont(9));
    // Made after setFont so its dialog units scale with the 9-point dialog font; every margin,
    // spacing and size below is measured through it.
    const DialogUnits du(font());

    // Temporary files of saves that a killed program never finished hold the passwords.
    ProfileStore(m_dataDir).RemoveStaleTemps();
    // A history that cannot be opened never stops a check; the user hears why at the
    // first check.
    auto history = std::make_shared<HistoryStore>(m_dataDir + "profile/");
    // On failure m_history stays null and the reason is kept for StartCheck to tell once.
    if (history->Open()) {
        m_history = history;
    } else {
        m_historyError = history->Error();
    }

    // The panel gets the history even when it is null; nothing here checks it first.
    m_items = new ItemPanel(SettingsPath(), this);
    m_items->SetHistory(m_history);
    m_status = new StatusArea(this);
    m_status->SetText(GbkToQString(HelpText()));
    auto* columns = new QHBoxLayout;
    columns->setSpacing(du.X(10));
    columns->addWidget(BuildLeftColumn());
    // The item panel's frame begins a little lower, below its title.
    auto* right = new QVBoxLayout;
    right->addSpacing(du.Y(5));
    right->addWidget(m_items, 1);
    columns->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(du.X(8), du.Y(3), du.X(6), du.Y(5));
    layout->setSpacing(du.Y(2));
    layout->addLayout(columns, 1);
    layout->addWidget(m_status);
    // Tab walks the left column top to bottom, then the item panel, then the status area.
    QWidget* chain[] = {m_startCheck,
                        m_stopCheck,
                        findChild<QWidget*>(QStringLiteral("filter")),
                        findChild<QWidget*>(QStringLiteral("recheckFailed")),
                        findChild<QWidget*>(QStringLiteral("export")),
                        m_items->Table(),
                        findChild<QWidget*>(QStringLiteral("help")),
                        findChild<QWidget*>(QStringLiteral("latestVersion"))};
    // The chain is entered from the account panel's current-account widget, found by object name
    // like most of the chain, so those names must match the ones the panels set.
    setTabOrder(findChild<QWidget*>(QStringLiteral("currentAccount")), chain[0]);
    // Links each widget to the next: with the eight entries that is seven links, from the start
    // button through to the latest-version button.
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);

    // Both controllers share the item panel's model, so a download and a check write the same
    // rows; OnDownload and OnStartCheck refuse to start one while the other runs.
    DownloadOptions download;
    download.dataDir = m_dataDir;
    m_download = new DownloadController(m_items->Model(), download, this);
    CheckOptions check;
    check.dataDir = m_dataDir;
    check.evidenceDir = m_dataDir + "profile/evidence/";
    check.history = m_history;
    m_check = new CheckController(m_items->Model(), check, this);
    // The progress window's cancel reaches only the download; a check is stopped by the stop
    // button.
    m_progress = new ProgressDlg([this] { m_download->Cancel(); }, m_resourceDir, this);
    m_alerts = new AlertController(NotifySettingsFile::DefaultPath(), m_history, this);
    // Must come after every controller, the progress window and both columns exist, since it
    // connects their signals to each other.
    Wire();
    new RepaintThrottle(this);

    // The seller's own size, never below the one everything fits in: the item list's
    // columns beside a readable title.
    const QSize smallest = du.Size(564, 262);
    setMinimumSize(smallest);
    // An invalid or missing size falls back to the smallest; a saved one is only ever raised to
    // it, e.g. a saved 700x500 against a smallest of 846x426 pixels opens at 846x500.
    const QSize saved = QSettings(SettingsPath(), QSettings::IniFormat).value(kSizeKey).toSize();
    resize(saved.isValid() ? saved.expandedTo(smallest) : smallest);
    AttachSkin(SkinPath(m_resourceDir));
}

MainWindow::~MainWindow() = default;

QString MainWindow::SettingsPath() const {
    // The data folder is a std::string in the local 8-bit encoding, hence fromLocal8Bit rather
    // than UTF-8.
    return QString::fromLocal8Bit((m_dataDir + "sorvane.ini").c_str());
}

QGroupBox* MainWindow::BuildLeftColumn() {
    const DialogUnits du(font());
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("accountFrame"));
    // The left column keeps a fixed width, so all horizontal growth of the window goes to the item
    // panel.
    frame->setFixedWidth(du.X(137));
    m_accounts = new AccountPanel(m_dataDir, frame);

    // Both checks always run: the boxes only say so.
    auto* checks = new QGroupBox(frame);
    m_checkShield = new QCheckBox(QString::fromUtf8("检测是否被屏蔽"), checks);
    m_checkShield->setObjectName(QStringLiteral("checkShield"));
    m_checkDuplicate = new QCheckBox(QString::fromUtf8("检测宝贝是否重名"), checks);
    m_checkDuplicate->setObjectName(QStringLiteral("checkDuplicate"));
    // Ticked and disabled: the seller cannot turn either check off.
    for (QCheckBox* box : {m_checkShield, m_checkDuplicate}) {
        box->setChecked(true);
        box->setEnabled(false);
    }
    auto* checkLayout = new QVBoxLayout(checks);
    checkLayout->setContentsMargins(du.X(15), 0, du.X(4), du.Y(10));
    checkLayout->setSpacing(du.Y(6));
    checkLayout->addWidget(m_checkShield);
    checkLayout->addWidget(m_checkDuplicate);

    auto button = [&](const char* utf8, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(utf8), frame);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(du.Size(50, 21));
        // Not auto-default, so Enter in the account fields does not start or stop a check.
        b->setAutoDefault(false);
        return b;
    };
    m_startCheck = button("开始检测", "startCheck");
    m_stopCheck = button("停止检测", "stopCheck");
    auto* runButtons = new QHBoxLayout;
    runButtons->setContentsMargins(du.X(9), 0, 0, 0);
    runButtons->setSpacing(du.X(10));
    runButtons->addWidget(m_startCheck);
    runButtons->addWidget(m_stopCheck);
    runButtons->addStretch();

    auto* accountBox = new QVBoxLayout;
    accountBox->setContentsMargins(du.X(4), 0, du.X(9), 0);
    accountBox->addWidget(m_accounts);
    auto* layout = new QVBoxLayout(frame);
    // The account list takes the height the window gains.
    layout->setContentsMargins(0, du.Y(6), 0, du.Y(9));
    layout->setSpacing(0);
    // Stretch 1 gives the account panel all the height the column gains; the check boxes and
    // buttons keep their size.
    layout->addLayout(accountBox, 1);
    layout->addSpacing(du.Y(3));
    layout->addWidget(checks);
    layout->addSpacing(du.Y(14));
    layout->addLayout(runButtons);
    return frame;
}

void MainWindow::Wire() {
    // The items arrive by non-const reference and are moved into the item panel, leaving the
    // signal's vector empty.
    connect(m_accounts, &AccountPanel::AccountChosen, this,
            [this](const std::string& name, std::vector<ItemRecord>& items) {
                m_items->ShowAccount(name, std::move(items));
            });
    connect(m_accounts, &AccountPanel::AccountDropped, m_items, &ItemPanel::ShowNothing);
    connect(m_accounts, &AccountPanel::DownloadRequested, this, &MainWindow::OnDownload);
    // The start button passes true (ticked rows, else what a stopped check left), the panel's
    // check-all passes false, so only the button resumes.
    connect(m_startCheck, &QPushButton::clicked, this, [this] { OnStartCheck(true); });
    connect(m_stopCheck, &QPushButton::clicked, m_check, &CheckController::Stop);
    connect(m_items, &ItemPanel::RecheckRequested, this, &MainWindow::OnRecheckFailed);
    connect(m_items, &ItemPanel::CheckAllRequested, this, [this] { OnStartCheck(false); });
    // Another list, or the same one read anew: nothing is left over to resume.
    connect(m_items->Model(), &QAbstractItemModel::modelReset, this,
            [this] { m_startCheck->setText(QString::fromUtf8("开始检测")); });
    connect(m_items, &ItemPanel::Said, m_status, &StatusArea::SetText);
    connect(m_status, &StatusArea::LatestVersionRequested, this,
            [this] { UiHooks::OpenLink(this, QString::fromLatin1(config::kMakerUrl)); });
    connect(m_status, &StatusArea::HelpRequested, this, &MainWindow::OnHelp);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, &MainWindow::OnHelp);

    // The whole window goes quiet, the progress bar is sized to `rows`, and the panel marks the
    // run begun.
    connect(m_check, &CheckController::Started, this, [this](int rows) {
        SetWorking(true);
        m_status->ShowProgress(rows);
        m_items->BeginRun();
    });
    connect(m_check, &CheckController::RowBegun, this, [this](int row, const QString& title) {
        // FollowRow scrolls only while the seller has not scrolled away since the run began.
        m_items->Table()->FollowRow(row);
        m_status->SetText(GbkToQString(TextCheckingItem()) + title);
    });
    connect(m_check, &CheckController::Progress, m_status, &StatusArea::SetProgress);
    connect(m_check, &CheckController::Told, this, &MainWindow::ShowMessage);
    connect(m_check, &CheckController::Ended, this, &MainWindow::OnCheckEnded);
    connect(m_download, &DownloadController::ProgressText, m_progress,
            &ProgressDlg::SetProgressText);
    connect(m_download, &DownloadController::Told, this, &MainWindow::ShowMessage);
    connect(m_download, &DownloadController::Ended, this, &MainWindow::OnDownloadEnded);

    // Messages of the window's own runs, and the settings behind them.
    connect(m_check, &CheckController::Ended, this,
            [this](RunOutcome outcome) { m_alerts->CheckEnded(m_check->LastCheck(), outcome); });
    connect(m_download, &DownloadController::ProgressText, m_alerts,
            &AlertController::DownloadStatus);
    connect(m_download, &DownloadController::Ended, this, [this](const DownloadSummary& summary) {
        m_alerts->DownloadEnded(m_items->Account(), summary);
    });
    // Alert news is added after the status text with a full-width space rather than replacing the
    // run's summary.
    connect(m_alerts, &AlertController::Said, this, [this](const QString& text) {
        m_status->SetText(m_status->Text() + QString::fromUtf8("　") + text);
    });
    // Both actions are made once here and reused by every context menu that contextMenuEvent
    // builds.
    m_notifyAction = new QAction(QString::fromUtf8("提醒设置(&N)..."), this);
    m_notifyAction->setObjectName(QStringLiteral("notifySettings"));
    connect(m_notifyAction, &QAction::triggered, this, &MainWindow::OnNotifySettings);
    m_scheduleAction = new QAction(QString::fromUtf8("定时检测(&T)..."), this);
    m_scheduleAction->setObjectName(QStringLiteral("schedule"));
    connect(m_scheduleAction, &QAction::triggered, this, &MainWindow::OnSchedule);
}

void MainWindow::SetWorking(bool working) {
    // The stop button is left alone: it must stay usable while a run works.
    m_accounts->SetAccountsEnabled(!working);
    m_startCheck->setEnabled(!working);
    m_items->SetRecheckEnabled(!working);
}

void MainWindow::ShowMessage(const std::string& gbkText) {
    // A box of the download belongs above the progress window, which stays on top.
    QWidget* parent =
        m_progress->isVisible() ? static_cast<QWidget*>(m_progress) : static_cast<QWidget*>(this);
    UiHooks::ShowMessage(parent, gbkText);
}

void MainWindow::OnDownload() {
    // A second click that slips in before the controls are disabled must not start a
    // second download over the same profile.
    if (m_download->Running() || m_check->Running()) return;
    const std::string name = m_accounts->CurrentName();
    if (name.empty()) {
        ShowMessage(NoShopkeeperText());
        return;
    }
    // An empty password may be kept in the keyring; one it cannot give is told, not tried.
    std::string password = m_accounts->CurrentPassword(), error;
    // Only an empty panel password consults the keyring; if the keyring lookup fails but gives no
    // error text, the download still starts with the empty password.
    if (password.empty() &&
        AccountPasswords(m_dataDir).Get(name, password, error) != AccountPasswords::Found::Ok &&
        !error.empty())
        return ShowMessage(error);
    m_items->BeginDownload(name);
    m_progress->SetProgressText(QString());
    m_progress->ShowProgress();
    // The progress window is shown and the controls rested before Start, so a Start that ends at
    // once still finds them in the working state to undo.
    SetWorking(true);
    if (!m_download->Start(name, password)) {
        // Nothing would ever hide the progress window or give the controls back.
        OnDownloadEnded(DownloadSummary{DownloadOutcome::Failed});
    }
}

void MainWindow::OnDownloadEnded(const DownloadSummary& summary) {
    m_progress->HideProgress();
    const std::string& name = m_items->Account();
    // Three outcomes: the stored list was replaced; rows were read but not stored and stay on
    // screen; or nothing was read and the list on file is loaded again, or the panel cleared if
    // that fails.
    if (summary.replaced) {
        m_status->SetText(GbkToQString(TextItemsStored(summary.itemsStored)));
    } else if (summary.itemsRead > 0) {
        // Shown, but not on file: they stay in sight, and the seller hears so.
        m_status->SetText(GbkToQString(ItemsNotStoredText(summary.itemsRead)));
    } else {
        // A download that never got to replace the list leaves the stored one: show it again.
        std::string password;
        std::vector<ItemRecord> items;
        // The password read here is unused; only the items are wanted.
        if (ProfileStore(m_dataDir).LoadShopkeeper(name, password, items)) {
            m_items->ShowAccount(name, std::move(items));
        } else {
            m_items->ShowNothing();
        }
    }
    SetWorking(false);
}

void MainWindow::OnStartCheck(bool someRows) {
    if (m_check->Running() || m_download->Running()) return;
    // An empty list gets a message instead of a check that would do nothing.
    if (m_items->Model()->rowCount() <= 0) {
        ShowMessage(TextEmptyList());
        return;
    }
    // Ticked rows are all the seller asked for; else what a stopped check left; else all.
    std::vector<int> rows;
    std::string note;
    // With `someRows` false, or with nothing ticked and nothing left over, `rows` stays empty,
    // which is how a check of every row is asked for.
    if (someRows) {
        rows = m_items->Model()->TickedRows();
        if (!rows.empty()) {
            note = CheckTickedText(static_cast<int>(rows.size()));
        } else {
            rows = m_items->Model()->RowsLeft();
            if (!rows.empty()) note = CheckRestText(static_cast<int>(rows.size()));
        }
    }
    StartCheck(std::move(rows));
    // The note is shown only if Start really began a check, e.g. three ticked rows give the
    // ticked-rows text for 3.
    if (!note.empty() && m_check->Running()) m_status->SetText(GbkToQString(note));
}

void MainWindow::OnRecheckFailed() {
    if (m_check->Running() || m_download->Running()) return;
    std::vector<int> rows = m_items->FailedRows();
    if (rows.empty()) {
        ShowMessage(NoFailedRowsText());
        return;
    }
    StartCheck(std::move(rows));
}

void MainWindow::StartCheck(std::vector<int> rows) {
    // The history's open error is told at most once per window, at the first check, and the check
    // then goes on without a history.
    if (m_history == nullptr && !m_historyError.empty() && !m_historyErrorTold) {
        m_historyErrorTold = true;
        ShowMessage(m_historyError);
    }
    m_check->Start(m_items->Account(), std::move(rows));
}

void MainWindow::OnCheckEnded(RunOutcome outcome) {
    // The summary is built from the model's tally after the run, so it counts every row's verdict
    // as it now stands, not only this run's.
    m_status->SetText(GbkToQString(RunSummaryText(outcome, m_items->Model()->Tally())));
    m_status->HideProgress();
    m_items->EndRun();
    // A stopped check is resumed by the same button.
    m_startCheck->setText(
        QString::fromUtf8(m_items->Model()->RowsLeft().empty() ? "开始检测" : "继续检测"));
    SetWorking(false);
}

void MainWindow::OnHelp() { OpenGuide(this, m_resourceDir); }

void MainWindow::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void MainWindow::OnNotifySettings() {
    NotifyDlg dialog(NotifySettingsFile::DefaultPath(), this);
    UiHooks::RunDialog(&dialog);
}

void MainWindow::OnSchedule() {
    ScheduleDlg dialog(ProfileStore(m_dataDir).ListShopkeepers(), m_history, this);
    UiHooks::RunDialog(&dialog);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    const bool working = m_check->Running() || m_download->Running();
    // 继续 is the safe answer and the default: Enter or Esc keeps the work going.
    if (working && !UiHooks::Ask(this, QuitWhileRunningText(), QString::fromUtf8("退出"),
                                 QString::fromUtf8("继续"))) {
        // Ignoring the event keeps the window open and the run going.
        event->ignore();
        return;
    }
    // The run is told to stop and waited for: its history and the profile stay whole.
    m_check->Shutdown(std::chrono::milliseconds(kCloseWaitMs));
    m_download->Shutdown(std::chrono::milliseconds(kCloseWaitMs));
    m_progress->hide();
    // Saved only on an accepted close; the next start reads it back through kSizeKey.
    QSettings(SettingsPath(), QSettings::IniFormat).setValue(kSizeKey, size());
    event->accept();
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event) {
    // The menu lives on the stack and is built anew each time, so the keyring entry re-reads its
    // state and the help and about actions go with the menu.
    QMenu menu(this);
    menu.addAction(m_notifyAction);
    menu.addAction(m_scheduleAction);
    KeyringEntry::AddTo(menu, this, m_dataDir);
    menu.addSeparator();
    QAction* help = menu.addAction(QString::fromUtf8("帮助(&H)"));
    // The F1 shown here is only a label on the menu; F1 itself works through the QShortcut set up
    // in Wire.
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, &MainWindow::OnHelp);
    QAction* about = menu.addAction(QString::fromUtf8("关于 Sorvane(&A)..."));
    connect(about, &QAction::triggered, this, &MainWindow::OnAbout);
    menu.exec(event->globalPos());
}

}  // namespace sorvane
