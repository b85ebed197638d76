// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AccountPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/AddUserDlg.h"
#include "app/AppTexts.h"
#include "app/DialogUnits.h"
#include "app/GbkText.h"
#include "app/KeyringEntry.h"
#include "app/ReportList.h"
#include "app/UiHooks.h"
#include "common/Keyring.h"
#include "notify/PasswordSwitch.h"
#include "profile/AccountPasswords.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"

namespace sorvane {

namespace {

QPushButton* MakeButton(const char* utf8, const char* name, QSize size, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(utf8), parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    // Enter must never click whichever button has the focus.
    button->setAutoDefault(false);
    return button;
}

}  // namespace

AccountPanel::AccountPanel(std::string dataDir, QWidget* parent)
    : QWidget(parent), m_dataDir(std::move(dataDir)) {
    setObjectName(QStringLiteral("accountPanel"));
    const DialogUnits du(font());
    auto* prompt = new QLabel(QString::fromUtf8("请选择您要检测的用户名："), this);
    m_list = new ReportList(QString::fromUtf8("掌柜旺旺名"), 200, this);
    m_list->setObjectName(QStringLiteral("accounts"));
    m_list->setMinimumHeight(du.Y(60));
    auto* currentLabel = new QLabel(QString::fromUtf8("当前选择："), this);
    m_current = new QLineEdit(this);
    m_current->setObjectName(QStringLiteral("currentAccount"));
    m_current->setReadOnly(true);
    m_current->setFixedSize(du.Size(75, 12));
    m_add = MakeButton("添加用户", "addAccount", du.Size(38, 17), this);
    m_remove = MakeButton("移除用户", "removeAccount", du.Size(38, 17), this);
    m_download = MakeButton("下载宝贝", "download", du.Size(44, 17), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(prompt);
    layout->addSpacing(du.Y(4));
    layout->addWidget(m_list, 1);
    layout->addSpacing(du.Y(6));
    auto* current = new QHBoxLayout;
    currentLabel->setFixedWidth(du.X(44));
    current->addWidget(currentLabel);
    current->addWidget(m_current);
    current->addStretch();
    layout->addLayout(current);
    layout->addSpacing(du.Y(2));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(du.X(1));
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addWidget(m_download);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Tab goes from the list to its buttons, then to the current account.
    setTabOrder(m_list, m_add);
    setTabOrder(m_add, m_remove);
    setTabOrder(m_remove, m_download);
    setTabOrder(m_download, m_current);

    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AccountPanel::OnSelectionChanged);
    connect(m_add, &QPushButton::clicked, this, &AccountPanel::OnAddUser);
    connect(m_remove, &QPushButton::clicked, this, &AccountPanel::OnRemoveUser);
    connect(m_download, &QPushButton::clicked, this, &AccountPanel::DownloadRequested);
    Refill();
}

void AccountPanel::Refill() {
    std::vector<std::string> names = ProfileStore(m_dataDir).ListShopkeepers();
    // The last in the file goes on top.
    std::reverse(names.begin(), names.end());
    m_filling = true;
    m_list->SetNames(names);
    m_filling = false;
    SelectCurrent();
}

void AccountPanel::SelectCurrent() {
    m_filling = true;
    m_list->clearSelection();
    for (int row = 0; row < m_list->rowCount() && !m_name.empty(); ++row) {
        if (m_list->Name(row) != m_name) continue;
        m_list->selectRow(row);
        break;
    }
    m_filling = false;
}

void AccountPanel::SetAccountsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{m_list, m_add, m_remove, m_download})
        w->setEnabled(enabled);
}

void AccountPanel::SetCurrent(const std::string& name, const std::string& password) {
    m_name = name;
    m_password = password;
    m_current->setText(GbkToQString(name));
    m_current->setCursorPosition(0);
}

void AccountPanel::OnSelectionChanged() {
    if (m_filling) return;
    const int row = m_list->SelectedRow();
    // A click on empty space takes no account away: the current one stays selected.
    if (row < 0) {
        SelectCurrent();
        return;
    }
    const std::string name = m_list->Name(row);
    if (name.empty() || name == m_name) return;
    std::string password;
    std::vector<ItemRecord> items;
    // One read of the profile serves the password and the list: with 20,000 items a read
    // is a parse of megabytes.
    if (!ProfileStore(m_dataDir).LoadShopkeeper(name, password, items)) {
        // Gone from the file since the list was read.
        SetCurrent({}, {});
        Refill();
        emit AccountDropped();
        return;
    }
    SetCurrent(name, password);
    emit AccountChosen(name, items);
}

void AccountPanel::OnAddUser() {
    CAddUserDlg dlg(m_dataDir, this);
    dlg.exec();
    // With the keyring chosen, a password just typed does not stay in the file.
    std::string error;
    if (!PasswordSwitch::Follow(m_dataDir, KeyringEntry::SettingsPath(m_dataDir), error))
        UiHooks::ShowMessage(this, error);
    Refill();
}

void AccountPanel::OnRemoveUser() {
    const std::string name = m_name;
    if (name.empty()) return;
    std::string password;
    std::vector<ItemRecord> items;
    ProfileStore store(m_dataDir);
    bool inKeyring = false;
    store.LoadShopkeeper(name, password, items, &inKeyring);
    if (!UiHooks::Ask(this, RemoveQuestionText(name, static_cast<int>(items.size())),
                      QString::fromUtf8("是"), QString::fromUtf8("否")))
        return;
    StoreResult outcome = StoreResult::Ok;
    const int removed = store.RemoveShopkeeper(name, &outcome);
    if (outcome == StoreResult::SaveFailed) {
        UiHooks::ShowMessage(this, SaveFailedText());
        return;
    }
    if (outcome == StoreResult::Unsavable) {
        UiHooks::ShowMessage(this, ProfileUnsavableText());
        return;
    }
    if (removed <= 0) return;
    // Its password goes with it: the keyring keeps nothing of an account that is gone.
    if (inKeyring) Keyring::Remove(AccountPasswords::kKeyringKind, name);
    // Gone from the file: no account is current until the seller picks one.
    SetCurrent({}, {});
    Refill();
    emit AccountDropped();
}

}  // namespace sorvane
