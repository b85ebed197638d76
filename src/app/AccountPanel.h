// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts: the list of them, the current one (当前选择), and the buttons that add,
// remove and download. The account selected in the list is the current account, whether a
// click or a key selected it; choosing one reads its items from the profile.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

class QLineEdit;
class QPushButton;

namespace sorvane {

class ReportList;

class AccountPanel : public QWidget {
    Q_OBJECT

public:
    // `dataDir` holds the profile.
    AccountPanel(std::string dataDir, QWidget* parent = nullptr);

    // Reads the list from the profile again, last added on top; the current account stays
    // current while the profile has it.
    void Refill();
    // The current account (GBK) and its password; empty when none is.
    const std::string& CurrentName() const { return m_name; }
    const std::string& CurrentPassword() const { return m_password; }
    // While a run works on the profile, no account can change.
    void SetAccountsEnabled(bool enabled);

    void OnAddUser();
    void OnRemoveUser();

signals:
    // An account has become current; its stored items, in the order they were stored.
    void AccountChosen(const std::string& name, std::vector<ItemRecord>& items);
    // No account is current any more (it was removed).
    void AccountDropped();
    void DownloadRequested();

private:
    void OnSelectionChanged();
    void SetCurrent(const std::string& name, const std::string& password);
    // Selects the row of the current account without choosing it again.
    void SelectCurrent();

    std::string m_dataDir;
    ReportList* m_list;
    QLineEdit* m_current;
    QPushButton* m_add;
    QPushButton* m_remove;
    QPushButton* m_download;
    std::string m_name;
    std::string m_password;
    bool m_filling = false;
};

}  // namespace sorvane
