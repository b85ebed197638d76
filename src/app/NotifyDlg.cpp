// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/NotifyDlg.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include "app/AppTexts.h"
#include "app/DialogFont.h"
#include "app/GbkText.h"
#include "app/UiHooks.h"
#include "app/WorkerQueue.h"
#include "common/CodePageConverter.h"
#include "common/Settings.h"
#include "common/SettingsTexts.h"
#include "notify/AlertDelivery.h"
#include "notify/DesktopChannel.h"
#include "notify/MailChannel.h"
#include "notify/NotifyTexts.h"
#include "notify/WebhookChannel.h"

namespace sorvane {
namespace {

struct KindLabel {
    WebhookKind kind;
    const char* label;
};
// Its order is the order of each hook's type list; Gather reads a hook's kind back from the item
// data, not from the index.
constexpr KindLabel kKinds[] = {{WebhookKind::WeCom, "企业微信"},
                                {WebhookKind::DingTalk, "钉钉"},
                                {WebhookKind::Feishu, "飞书"},
                                {WebhookKind::Generic, "通用 JSON"}};

// The settings hold UTF-8 strings; fromStdString reads them as UTF-8.
QString U(const std::string& utf8) { return QString::fromStdString(utf8); }

// Trimmed before use; the mail password is read without it, so its spaces are kept.
std::string Text(const QLineEdit* edit) { return edit->text().trimmed().toStdString(); }

QLabel* ResultLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a server's answer is shown as it came and never read as rich text; selectable
    // so it can be copied.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPushButton* TestButton(const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8("发送测试提醒"), parent);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so Enter in a field presses the save button rather than a test.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

NotifyDlg::NotifyDlg(std::string path, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_path(std::move(path)) {
    setObjectName(QStringLiteral("NotifyDlg"));
    setWindowTitle(QString::fromUtf8("提醒设置"));
    setFont(DialogFont(9));
    // Owned by the dialog; Testing reports whether a test send is still under way.
    m_tests = new WorkerQueue(this);

    auto* layout = new QVBoxLayout(this);
    auto* intro =
        new QLabel(QString::fromUtf8(
                       "检测发现宝贝掉出搜索（被屏蔽或排名下降），或者检测失败时，"
                       "按这里的设置发出一条提醒。窗口和定时检测（sorvane-check）都用这些设置。"),
                   this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    m_fileError = ResultLabel("fileError", this);
    // Stays hidden unless the file fails to load.
    m_fileError->hide();
    layout->addWidget(m_fileError);
    layout->addWidget(BuildMail());
    // Stretch 1: the hook table takes the height the dialog gains.
    layout->addWidget(BuildHooks(), 1);

    auto* desktop = new QGroupBox(QString::fromUtf8("桌面通知"), this);
    m_desktop = new QCheckBox(QString::fromUtf8("在桌面右上角显示通知"), desktop);
    m_desktop->setObjectName(QStringLiteral("desktop"));
    auto* testDesktop = TestButton("testDesktop", desktop);
    m_desktopResult = ResultLabel("desktopResult", desktop);
    auto* desktopRow = new QHBoxLayout(desktop);
    desktopRow->addWidget(m_desktop);
    desktopRow->addWidget(testDesktop);
    desktopRow->addWidget(m_desktopResult, 1);
    layout->addWidget(desktop);

    m_dailySummary =
        new QCheckBox(QString::fromUtf8("每次检测后都发提醒，一切正常时也发（每日汇报）"), this);
    m_dailySummary->setObjectName(QStringLiteral("dailySummary"));
    m_allCauses =
        new QCheckBox(QString::fromUtf8("已下架、已删除、改了标题的宝贝也逐个列出"), this);
    m_allCauses->setObjectName(QStringLiteral("allCauses"));
    layout->addWidget(m_dailySummary);
    layout->addWidget(m_allCauses);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QString::fromUtf8("保存"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("save"));
    buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &NotifyDlg::OnSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // A test builds its channel from the settings as gathered from the fields, not as saved, so a
    // setting can be tried before saving; `why` explains a null channel.
    const auto mail = [](const NotifySettings& s,
                         std::string& why) -> std::shared_ptr<AlertChannel> {
        if (s.HasMail()) return std::make_shared<MailChannel>(s.mail);
        why = GbkToUtf8(NoMailServerText());
        return nullptr;
    };
    // findChild finds the test buttons only because BuildMail and BuildHooks ran above; moving
    // these connections before them would connect to null.
    connect(findChild<QPushButton*>(QStringLiteral("testMail")), &QPushButton::clicked, this,
            [this, mail] { Test("testMail", m_mailResult, mail); });
    connect(findChild<QPushButton*>(QStringLiteral("testHook")), &QPushButton::clicked, this,
            [this] {
                // The row's place among the hooks that have an address.
                const int row = m_hooks->currentRow();
                // Gather skips rows with a blank address, so counting the filled rows above the
                // current one gives its index in s.webhooks: rows 0 blank, 1 and 2 filled, row 2
                // current gives index 1.
                int index = 0;
                for (int r = 0; r < row; ++r)
                    if (m_hooks->item(r, 0) && !m_hooks->item(r, 0)->text().trimmed().isEmpty())
                        ++index;
                // No current row or a blank address leaves no hook to test, and the maker explains
                // why instead.
                const bool blank = row < 0 || !m_hooks->item(row, 0) ||
                                   m_hooks->item(row, 0)->text().trimmed().isEmpty();
                Test("testHook", m_hookResult,
                     [index, blank](const NotifySettings& s,
                                    std::string& why) -> std::shared_ptr<AlertChannel> {
                         if (!blank && index < static_cast<int>(s.webhooks.size()))
                             return std::make_shared<WebhookChannel>(
                                 s.webhooks[static_cast<std::size_t>(index)], std::string());
                         why = GbkToUtf8(NoHookChosenText());
                         return nullptr;
                     });
            });
    connect(testDesktop, &QPushButton::clicked, this, [this] {
        Test("testDesktop", m_desktopResult,
             [](const NotifySettings&, std::string& why) -> std::shared_ptr<AlertChannel> {
                 // Desktop notices need a desktop that takes them; without one the test says so
                 // rather than sending.
                 if (DesktopChannel::Available()) return std::make_shared<DesktopChannel>();
                 why = TextAlertNoDesktop();
                 return nullptr;
             });
    });

    NotifySettings settings;
    std::string error;
    // On a failed load `settings` keeps its defaults, which fill the fields below.
    if (!NotifySettingsFile::Load(m_path, settings, error)) {
        // The file is refused as a whole; saving here writes a good one in its place.
        m_fileError->setText(GbkToQString(error + "\n" + NotifyFileReplacedText()));
        m_fileError->show();
    }
    // Show appends the hooks to the table, which is still empty here.
    Show(settings);
    // Set once after the dialog is filled; the layout may still make it larger.
    resize(560, 600);
}

NotifyDlg::~NotifyDlg() = default;

bool NotifyDlg::Testing() const { return m_tests->Busy(); }

QWidget* NotifyDlg::BuildMail() {
    auto* box = new QGroupBox(QString::fromUtf8("邮件"), this);
    auto edit = [box](const char* name, const char* hint) {
        auto* e = new QLineEdit(box);
        e->setObjectName(QLatin1String(name));
        e->setPlaceholderText(QString::fromUtf8(hint));
        return e;
    };
    m_mailUrl = edit("mailUrl", "smtp://smtp.example.com:587 或 smtps://smtp.example.com:465");
    m_mailFrom = edit("mailFrom", "发件人的邮箱地址");
    m_mailTo = edit("mailTo", "收件人，多个地址用逗号分开");
    m_mailUser = edit("mailUser", "不需要登录时留空");
    m_mailPassword = edit("mailPassword", "邮箱密码或授权码");
    // Masked, and read back in Gather without trimming.
    m_mailPassword->setEchoMode(QLineEdit::Password);
    m_mailResult = ResultLabel("mailResult", box);
    auto* form = new QFormLayout(box);
    form->addRow(QString::fromUtf8("服务器："), m_mailUrl);
    form->addRow(QString::fromUtf8("发件人："), m_mailFrom);
    form->addRow(QString::fromUtf8("收件人："), m_mailTo);
    form->addRow(QString::fromUtf8("用户名："), m_mailUser);
    form->addRow(QString::fromUtf8("密码："), m_mailPassword);
    auto* row = new QHBoxLayout;
    row->addWidget(TestButton("testMail", box));
    row->addWidget(m_mailResult, 1);
    form->addRow(row);
    return box;
}

QWidget* NotifyDlg::BuildHooks() {
    auto* box = new QGroupBox(QString::fromUtf8("群机器人（网络钩子）"), this);
    // Starts with no rows; Show and the add button fill it through AddHook.
    m_hooks = new QTableWidget(0, 2, box);
    m_hooks->setObjectName(QStringLiteral("hooks"));
    m_hooks->setHorizontalHeaderLabels(
        {QString::fromUtf8("机器人地址"), QString::fromUtf8("类型")});
    m_hooks->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_hooks->verticalHeader()->hide();
    m_hooks->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hooks->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* add = new QPushButton(QString::fromUtf8("添加"), box);
    add->setObjectName(QStringLiteral("addHook"));
    auto* remove = new QPushButton(QString::fromUtf8("删除"), box);
    remove->setObjectName(QStringLiteral("removeHook"));
    for (QPushButton* b : {add, remove}) b->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] {
        AddHook({});
        // The new, empty row becomes current and its address cell opens for typing at once.
        m_hooks->setCurrentCell(m_hooks->rowCount() - 1, 0);
        m_hooks->editItem(m_hooks->item(m_hooks->rowCount() - 1, 0));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // Does nothing when no row is current.
        if (m_hooks->currentRow() >= 0) m_hooks->removeRow(m_hooks->currentRow());
    });
    m_hookResult = ResultLabel("hookResult", box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(TestButton("testHook", box));
    buttons->addWidget(m_hookResult, 1);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(m_hooks, 1);
    layout->addLayout(buttons);
    return box;
}

void NotifyDlg::AddHook(const WebhookSettings& hook) {
    const int row = m_hooks->rowCount();
    m_hooks->insertRow(row);
    // Column 0 holds the address as text; column 1 holds a type list set in as a cell widget,
    // which Gather reads back.
    m_hooks->setItem(row, 0, new QTableWidgetItem(U(hook.url)));
    auto* kind = new QComboBox(m_hooks);
    for (const KindLabel& k : kKinds)
        kind->addItem(QString::fromUtf8(k.label), static_cast<int>(k.kind));
    // Chosen by matching item data, so the type list's order does not matter.
    kind->setCurrentIndex(kind->findData(static_cast<int>(hook.kind)));
    m_hooks->setCellWidget(row, 1, kind);
}

void NotifyDlg::Show(const NotifySettings& s) {
    m_mailUrl->setText(U(s.mail.url));
    m_mailFrom->setText(U(s.mail.from));
    QStringList to;
    for (const std::string& address : s.mail.to) to << U(address);
    m_mailTo->setText(to.join(QStringLiteral(", ")));
    m_mailUser->setText(U(s.mail.user));
    m_mailPassword->setText(U(s.mail.password));
    for (const WebhookSettings& hook : s.webhooks) AddHook(hook);
    m_desktop->setChecked(s.desktop);
    m_dailySummary->setChecked(s.rules.dailySummary);
    m_allCauses->setChecked(s.rules.allCauses);
}

bool NotifyDlg::Gather(NotifySettings& settings, std::string& error) const {
    // Built fresh from the fields; the caller's `settings` is filled only through Parse, so it is
    // not changed when a check fails.
    NotifySettings s;
    s.mail.url = Text(m_mailUrl);
    s.mail.from = Text(m_mailFrom);
    static const QRegularExpression kSeparators(QString::fromUtf8("[,;，；、\\s]+"));
    for (const QString& to : m_mailTo->text().split(kSeparators, Qt::SkipEmptyParts))
        s.mail.to.push_back(to.toStdString());
    s.mail.user = Text(m_mailUser);
    s.mail.password = m_mailPassword->text().toStdString();
    // A user name or password alone does not trip this: only a sender or recipient typed without a
    // server does.
    if (s.mail.url.empty() && (!s.mail.from.empty() || !s.mail.to.empty())) {
        // What was typed for a mail must not vanish for want of a server.
        error = TextSettingsBadValue(m_path, "mail.url", TextNotifyMailUrl());
        return false;
    }
    for (int row = 0; row < m_hooks->rowCount(); ++row) {
        const QTableWidgetItem* url = m_hooks->item(row, 0);
        // A blank address drops the whole row, its type included.
        if (url == nullptr || url->text().trimmed().isEmpty()) continue;
        const auto* kind = qobject_cast<QComboBox*>(m_hooks->cellWidget(row, 1));
        s.webhooks.push_back(
            {url->text().trimmed().toStdString(),
             static_cast<WebhookKind>(kind != nullptr ? kind->currentData().toInt() : 0)});
    }
    s.desktop = m_desktop->isChecked();
    s.rules.dailySummary = m_dailySummary->isChecked();
    s.rules.allCauses = m_allCauses->isChecked();
    // Checked by the file's own reader: the window takes exactly what the file may hold.
    if (!NotifySettingsFile::Parse(NotifySettingsFile::ToJson(s), m_path, settings, error))
        return false;
    // With the keyring chosen, the mail password goes there, not into the file.
    settings.mailKeyring = CurrentSettings().Keyring();
    return true;
}

void NotifyDlg::Test(const char* buttonName, QLabel* result, const ChannelMaker& make) {
    NotifySettings settings;
    std::string error;
    // A gather error goes into this test's result label rather than a message box.
    if (!Gather(settings, error)) {
        result->setText(GbkToQString(error));
        return;
    }
    std::string why;
    std::shared_ptr<AlertChannel> channel = make(settings, why);
    if (!channel) {
        result->setText(U(why));
        return;
    }
    auto* button = findChild<QPushButton*>(QLatin1String(buttonName));
    // The button stays disabled until the result comes back, so one test per button runs at a
    // time.
    button->setEnabled(false);
    result->setText(U(TextAlertTesting()));
    // The channel is captured by shared pointer, so it outlives this call; the work gets the
    // queue's stop flag and hands back a function that shows the answer and enables the button
    // again.
    m_tests->Post([channel, button, result](const std::atomic<bool>& stop) {
        const DeliveryResult sent = AlertDelivery().SendOnce(SampleAlert(), *channel, &stop);
        return std::function<void()>([sent, button, result] {
            result->setText(U(TextAlertTestResult(sent.sent, sent.answer)));
            button->setEnabled(true);
        });
    });
}

void NotifyDlg::OnSave() {
    NotifySettings settings;
    std::string error;
    // Without a folder for the file there is nowhere to save, so this is told before the fields
    // are checked at all.
    if (m_path.empty()) {
        UiHooks::ShowMessage(this, NoConfigFolderText());
        return;
    }
    if (!Gather(settings, error)) {
        UiHooks::ShowMessage(this, error);
        return;
    }
    if (!NotifySettingsFile::Save(m_path, settings, error)) {
        UiHooks::ShowMessage(this, NotifySaveFailedText(error));
        return;
    }
    // The dialog closes only after the file has been written.
    accept();
}

}  // namespace sorvane
