// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/KeyringEntry.h"

#include <QAction>
#include <QMenu>

#include "app/UiHooks.h"
#include "common/Settings.h"
#include "notify/PasswordSwitch.h"
#include "profile/PasswordTexts.h"

namespace sorvane {

// The tick is read from the current settings each time the entry is built, so a fresh menu always
// shows where the passwords are now.
QAction* KeyringEntry::AddTo(QMenu& menu, QWidget* parent, const std::string& dataDir) {
    QAction* entry = menu.addAction(QString::fromUtf8("密码保存在系统钥匙环中(&K)"));
    entry->setObjectName(QStringLiteral("keyring"));
    entry->setCheckable(true);
    entry->setChecked(CurrentSettings().Keyring());
    // `parent` is the connection's context, so the lambda is dropped with it; re-reading the
    // setting after Switch undoes a tick the seller clicked but that never took effect.
    QObject::connect(entry, &QAction::triggered, parent, [entry, parent, dataDir](bool on) {
        Switch(parent, dataDir, on);
        // A move declined or failed leaves the choice as it was.
        entry->setChecked(CurrentSettings().Keyring());
    });
    return entry;
}

void KeyringEntry::Switch(QWidget* parent, const std::string& dataDir, bool on) {
    // Only the move back into the files asks first; a refusal returns before anything is touched.
    if (!on && !UiHooks::Ask(parent, TextAskPasswordsToFile(), QString::fromUtf8("移回"),
                             QString::fromUtf8("取消")))
        return;
    std::string told;
    // Set writes its report into `told`, which is shown whether the move worked or not.
    PasswordSwitch::Set(on, dataDir, SettingsPath(dataDir), told);
    UiHooks::ShowMessage(parent, told);
}

std::string KeyringEntry::SettingsPath(const std::string& dataDir) {
    const std::string loaded = CurrentSettings().Path();
    // An empty loaded path means no settings file is in use, so the default name goes into the
    // data folder; `dataDir` must end with a separator for the join to make a path.
    return loaded.empty() ? dataDir + Settings::kFileName : loaded;
}

}  // namespace sorvane
