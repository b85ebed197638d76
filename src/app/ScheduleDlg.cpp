// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ScheduleDlg.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <ctime>

#include "app/DialogFont.h"
#include "app/GbkText.h"
#include "common/CodePageConverter.h"
#include "common/ProgramDir.h"
#include "record/HistoryStore.h"
#include "schedule/DailySchedule.h"
#include "schedule/ScheduleTexts.h"
#include "schedule/UnitName.h"
#include "schedule/UserManager.h"

namespace sorvane {

// The program path and the unit directory are worked out once here. An empty unit directory makes
// every read below count as "not scheduled" and makes OnSave write nothing.
ScheduleDlg::ScheduleDlg(const std::vector<std::string>& accounts,
                         std::shared_ptr<HistoryStore> history, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_accounts(accounts),
      m_history(std::move(history)),
      m_program(DailyScheduleFiles::CheckProgram(GetProgramDir())),
      m_unitDir(DailyScheduleFiles::UnitDir()) {
    setObjectName(QStringLiteral("ScheduleDlg"));
    setWindowTitle(QString::fromUtf8("定时检测"));
    setFont(DialogFont(9));

    m_time = new QTimeEdit(QTime(7, 0), this);
    m_time->setObjectName(QStringLiteral("time"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QString::fromUtf8("每天"), this));
    timeRow->addWidget(m_time);
    timeRow->addWidget(
        new QLabel(QString::fromUtf8("检测下面勾选的用户（电脑开着即可，不必打开本窗口）："), this),
        1);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("accounts"));
    bool anyRead = false;
    // List rows are added in the same order as m_accounts and never re-sorted, so a row index is
    // also an index into m_accounts.
    for (const std::string& name : m_accounts) {
        auto* item = new QListWidgetItem(GbkToQString(name), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        DailySchedule schedule;
        // Account names are GBK in the list and are converted to UTF-8 for the schedule files.
        const bool scheduled =
            !m_unitDir.empty() && DailyScheduleFiles::Read(m_unitDir, GbkToUtf8(name), schedule);
        item->setCheckState(scheduled ? Qt::Checked : Qt::Unchecked);
        // If no account has a schedule, the time edit keeps 07:00.
        if (scheduled && !anyRead) {
            // One time for all: the first schedule's shows.
            m_time->setTime(QTime(schedule.hour, schedule.minute));
            anyRead = true;
        }
    }
    m_download =
        new QCheckBox(QString::fromUtf8("检测前先下载宝贝（推荐，新上架的宝贝也会检测）"), this);
    m_download->setObjectName(QStringLiteral("download"));
    // The box starts checked every time the dialog opens.
    m_download->setChecked(true);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("result"));
    m_result->setWordWrap(true);
    m_result->setTextFormat(Qt::PlainText);
    m_crontab = new QPlainTextEdit(this);
    m_crontab->setObjectName(QStringLiteral("crontab"));
    m_crontab->setReadOnly(true);
    m_crontab->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_crontab->setMaximumHeight(m_crontab->fontMetrics().lineSpacing() * 5);
    // The crontab box stays hidden until OnSave has lines for it.
    m_crontab->hide();
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    m_state->setWordWrap(true);
    m_state->setTextFormat(Qt::PlainText);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(this);
    // A button with ApplyRole does not emit accepted or rejected, so Save leaves the dialog open
    // to show its results.
    QPushButton* save = buttons->addButton(QString::fromUtf8("保存"), QDialogButtonBox::ApplyRole);
    save->setObjectName(QStringLiteral("save"));
    QPushButton* removeAll =
        buttons->addButton(QString::fromUtf8("全部取消"), QDialogButtonBox::ResetRole);
    removeAll->setObjectName(QStringLiteral("removeAll"));
    buttons->addButton(QString::fromUtf8("关闭"), QDialogButtonBox::RejectRole);
    connect(save, &QPushButton::clicked, this, &ScheduleDlg::OnSave);
    connect(removeAll, &QPushButton::clicked, this, &ScheduleDlg::OnRemoveAll);
    // Only the Close button, which has RejectRole, emits rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(timeRow);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_download);
    layout->addWidget(m_state);
    layout->addWidget(m_result);
    layout->addWidget(m_crontab);
    layout->addWidget(buttons);
    ShowState();
    resize(520, 460);
}

void ScheduleDlg::OnSave() {
    // Results from the previous save are cleared before this run.
    m_crontab->clear();
    m_crontab->hide();
    if (m_unitDir.empty()) {
        m_result->setText(QString::fromStdString(TextScheduleWriteFailed("$HOME")));
        return;
    }
    // This is checked once per save. It decides whether each timer is enabled directly or a
    // crontab line is printed for the user to add.
    const bool managed = UserManager::Running();
    QStringList said;
    QStringList crontab;
    bool removed = false;
    for (int row = 0; row < m_list->count(); ++row) {
        const std::string account = GbkToUtf8(m_accounts[static_cast<std::size_t>(row)]);
        const std::string timer = CheckUnitName(account, "timer");
        std::string error;
        // An unchecked account is only acted on when a schedule file exists for it; otherwise
        // nothing is said.
        if (m_list->item(row)->checkState() != Qt::Checked) {
            DailySchedule old;
            if (!DailyScheduleFiles::Read(m_unitDir, account, old)) continue;
            // A failed Disable is not reported, and the file is removed anyway.
            if (managed) UserManager::Disable(timer, error);
            DailyScheduleFiles::Remove(m_unitDir, account);
            said << QString::fromStdString(TextScheduleRemoved(account));
            removed = true;
            continue;
        }
        if (m_program.empty()) {
            said << QString::fromStdString(TextScheduleNoProgram());
            // The loop stops here, so later rows, checked or not, are left as they were.
            break;
        }
        // Every checked account gets the same time and the same download choice.
        const DailySchedule schedule{account, m_time->time().hour(), m_time->time().minute(),
                                     m_download->isChecked()};
        if (!DailyScheduleFiles::Write(m_unitDir, schedule, m_program, error)) {
            said << QString::fromStdString(TextScheduleWriteFailed(error));
            // Without a written file there is nothing to enable, so this account stops here.
            continue;
        }
        if (!managed) {
            // With no manager running, the line is collected for the user to paste instead.
            crontab << QString::fromStdString(DailyScheduleFiles::CrontabLine(schedule, m_program));
        } else if (UserManager::Enable(timer, error)) {
            said << QString::fromStdString(TextScheduleEnabled(timer));
        } else {
            said << QString::fromStdString(TextScheduleEnableFailed(timer, error));
        }
    }
    // Removing the file does not remove a crontab entry the user added by hand, so the message
    // reminds them.
    if (removed && !managed) said << QString::fromStdString(TextScheduleRemoveCrontab());
    if (!crontab.isEmpty()) {
        said << QString::fromStdString(TextScheduleNoManager());
        m_crontab->setPlainText(crontab.join(QLatin1Char('\n')));
        m_crontab->show();
    }
    m_result->setText(said.join(QLatin1Char('\n')));
    // The status is re-read from the files, so it shows what was actually written.
    ShowState();
}

void ScheduleDlg::OnRemoveAll() {
    // Every row is unchecked and saved, so each account with a schedule file goes through the
    // removal path.
    for (int row = 0; row < m_list->count(); ++row) m_list->item(row)->setCheckState(Qt::Unchecked);
    OnSave();
}

void ScheduleDlg::ShowState() {
    QStringList lines;
    // One "now" is used for every account, so all next-run times are counted from the same moment.
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : m_accounts) {
        const std::string account = GbkToUtf8(name);
        DailySchedule schedule;
        const bool scheduled =
            !m_unitDir.empty() && DailyScheduleFiles::Read(m_unitDir, account, schedule);
        std::string line =
            account + "：" +
            (scheduled ? "下次检测 " + TextNextRun(DailyScheduleFiles::NextRun(schedule, now))
                       : std::string("没有定时检测"));
        // Without a history store, each line shows only the schedule part.
        if (m_history) {
            const std::vector<HistoryRun> runs = m_history->Runs(name);
            const HistoryRun* last = LastScheduledRun(runs);
            if (last != nullptr)
                line += "；上次定时检测 " + TextScheduledRun(*last, m_history->Alerts(name));
            else if (scheduled)
                line += "；" + TextNoScheduledRun();
        }
        lines << QString::fromStdString(line);
    }
    m_state->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace sorvane
