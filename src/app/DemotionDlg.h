// SPDX-License-Identifier: GPL-3.0-or-later
// Asks how many places a found item may fall before the fall counts as a demotion, and
// keeps the answer in the settings file that every front reads.
#pragma once

#include <QDialog>

#include "common/Settings.h"

class QLineEdit;
class QPushButton;

namespace sorvane {

class DemotionDlg : public QDialog {
    Q_OBJECT

public:
    // `settings` are the ones in use; their file receives the new threshold.
    explicit DemotionDlg(Settings settings, QWidget* parent = nullptr);

    QLineEdit* PlacesEdit() const { return m_places; }
    QPushButton* OkButton() const { return m_ok; }
    // The settings as stored, once accepted.
    const Settings& Stored() const { return m_settings; }

    // Refuses what is no whole number in the key's range; stores it and closes, or says
    // why the file did not take it.
    void OnOK();

private:
    Settings m_settings;
    QLineEdit* m_places = nullptr;
    QPushButton* m_ok = nullptr;
};

}  // namespace sorvane
