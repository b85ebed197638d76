// SPDX-License-Identifier: GPL-3.0-or-later
// The window's one click that moves every password into the desktop keyring, or back into
// the files (asked first: they are then plain text again).
#pragma once

#include <string>

class QAction;
class QMenu;
class QWidget;

namespace sorvane {

class KeyringEntry {
public:
    // Adds the checkable entry to `menu`; its boxes go under `parent`.
    static QAction* AddTo(QMenu& menu, QWidget* parent, const std::string& dataDir);
    // What the entry does when clicked into the state `on`.
    static void Switch(QWidget* parent, const std::string& dataDir, bool on);
    // Where the choice is kept: the settings file in use (portable: in the data folder).
    static std::string SettingsPath(const std::string& dataDir);
};

}  // namespace sorvane
