// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AddUserDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/AppTexts.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/GbkText.h"
#include "app/UiHooks.h"
#include "profile/ProfileMessages.h"
#include "profile/ProfileStore.h"

namespace sorvane {

namespace {

// Names of 4 bytes or fewer are refused: two Chinese characters are too short.
constexpr std::size_t kMinNameBytes = 5;

}  // namespace

CAddUserDlg::CAddUserDlg(std::string programDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_programDir(std::move(programDir)) {
    setObjectName(QStringLiteral("AddUserDlg"));
    setWindowTitle(QString::fromUtf8("添加掌柜名"));
    setFont(DialogFont(9));
    const DialogUnits du(font());
    setFixedSize(du.Size(178, 81));

    // Created in tab order; the frame and labels take no focus.
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QStringLiteral("name"));
    m_pName->setGeometry(du.Rect(50, 13, 115, 13));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pPassword->setGeometry(du.Rect(49, 32, 116, 13));
    // Masked: a seller types it with customers and colleagues about.
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pShowPassword = new QCheckBox(QString::fromUtf8("显示密码"), this);
    m_pShowPassword->setObjectName(QStringLiteral("showPassword"));
    m_pShowPassword->setGeometry(du.Rect(120, 46, 48, 8));
    connect(m_pShowPassword, &QCheckBox::toggled, this, [this](bool show) {
        m_pPassword->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    });

    m_pOk = new QPushButton(QString::fromUtf8("确定"), this);
    m_pOk->setObjectName(QStringLiteral("ok"));
    m_pOk->setGeometry(du.Rect(30, 55, 48, 13));
    m_pCancel = new QPushButton(QString::fromUtf8("取消"), this);
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    m_pCancel->setGeometry(du.Rect(100, 55, 48, 13));
    for (QPushButton* b : {m_pOk, m_pCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(m_pOk, &QPushButton::clicked, this, &CAddUserDlg::OnOK);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* frame = new QGroupBox(this);
    frame->setGeometry(du.Rect(7, 1, 164, 73));
    frame->lower();
    auto* nameLabel = new QLabel(QString::fromUtf8("掌柜名："), this);
    nameLabel->setGeometry(du.Rect(10, 16, 33, 8));
    auto* passLabel = new QLabel(QString::fromUtf8("密码："), this);
    passLabel->setGeometry(du.Rect(10, 34, 25, 8));
    m_pName->setFocus();
}

void CAddUserDlg::OnOK() {
    bool nameLossy = false;
    bool passLossy = false;
    const std::string name = QStringToGbk(m_pName->text(), &nameLossy);
    const std::string password = QStringToGbk(m_pPassword->text(), &passLossy);
    if (name.size() < kMinNameBytes) {
        UiHooks::ShowMessage(this, NameTooShortText());
        return;
    }
    // A character GBK cannot hold would be stored as '?' and sign in as someone else.
    if (nameLossy || passLossy) {
        UiHooks::ShowMessage(this, NotGbkText());
        return;
    }
    StoreResult outcome = StoreResult::Ok;
    ProfileStore store(m_programDir);
    const std::vector<std::string> names = store.ListShopkeepers();
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        // A second record of the name would never be used: offer to change the password.
        if (!UiHooks::Ask(this, ReplacePasswordText(name), QString::fromUtf8("替换"),
                          QString::fromUtf8("取消")))
            return;
        outcome = store.SetPassword(name, password);
        if (outcome == StoreResult::Ok) {
            accept();
            return;
        }
    } else if (store.AddShopkeeper(name, password, &outcome)) {
        accept();
        return;
    }
    // A file that cannot be read stays silent; a change that could not be written is told.
    if (outcome == StoreResult::SaveFailed) UiHooks::ShowMessage(this, SaveFailedText());
    if (outcome == StoreResult::Rejected) UiHooks::ShowMessage(this, NotGbkText());
    if (outcome == StoreResult::Unsavable) UiHooks::ShowMessage(this, ProfileUnsavableText());
}

void CAddUserDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Typing name, Tab, password, Enter must add the account, not drop it.
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace sorvane
