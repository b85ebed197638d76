// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DemotionDlg.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/AppTexts.h"
#include "app/DialogFont.h"
#include "app/UiHooks.h"
#include "common/SettingKeys.h"

namespace sorvane {

namespace {

// The key OnOK looks up for its bounds and stores the new threshold under.
const char* const kKey = "demotion_threshold";

}  // namespace

DemotionDlg::DemotionDlg(Settings settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_settings(std::move(settings)) {
    setObjectName(QStringLiteral("DemotionDlg"));
    setWindowTitle(QString::fromUtf8("降权标准"));
    setFont(DialogFont(9));
    auto* layout = new QVBoxLayout(this);
    auto* label =
        new QLabel(QString::fromUtf8("宝贝的排名比上次下降多少名以上算作降权（排名下降）？\n"
                                     "从第1页掉到后面的页，不论名次，都算降权。"),
                   this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    // Prefilled with the threshold now in force; nine digits at most keeps any typed number well
    // inside qlonglong.
    m_places = new QLineEdit(QString::number(m_settings.DemotionThreshold()), this);
    m_places->setObjectName(QStringLiteral("places"));
    m_places->setMaxLength(9);
    row->addWidget(new QLabel(QString::fromUtf8("下降"), this));
    row->addWidget(m_places);
    row->addWidget(new QLabel(QString::fromUtf8("名及以上"), this));
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("ok"));
    buttons->addButton(QString::fromUtf8("取消"), QDialogButtonBox::RejectRole);
    // OK checks first: the dialog stays open on a refusal.
    connect(m_ok, &QPushButton::clicked, this, &DemotionDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The whole value starts selected and focused, so typing replaces it outright.
    m_places->selectAll();
    m_places->setFocus();
}

void DemotionDlg::OnOK() {
    const SettingKey* key = FindSettingKey(kKey);
    bool number = false;
    const qlonglong places = m_places->text().trimmed().toLongLong(&number);
    // Text that is no number, a key not found, or a value outside [min, max] shows the range and
    // returns without closing; " 5 " trims to 5 and passes when min is 1. With no key the message
    // falls back to 1..1.
    if (!number || key == nullptr || places < key->min || places > key->max) {
        UiHooks::ShowMessage(this, DemotionPlacesText(static_cast<long long>(key ? key->min : 1),
                                                      static_cast<long long>(key ? key->max : 1)));
        return;
    }
    // A file that refuses the value keeps the dialog open with the settings' own error, so
    // accept() is reached only after a successful Store.
    if (!m_settings.Store(kKey, places)) {
        UiHooks::ShowMessage(this, m_settings.Error());
        return;
    }
    accept();
}

}  // namespace sorvane
