// SPDX-License-Identifier: GPL-3.0-or-later
// Asks for a shopkeeper's name and password and adds the account to the profile file.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace sorvane {

class CAddUserDlg : public QDialog {
    Q_OBJECT

public:
    // `programDir` holds the profile file.
    explicit CAddUserDlg(std::string programDir, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* PasswordEdit() const { return m_pPassword; }
    QCheckBox* ShowPasswordBox() const { return m_pShowPassword; }
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

    // The OK button: refuses a short name; adds the account, or, for a name that exists,
    // replaces its password once the user agrees; closes on success.
    void OnOK();

protected:
    // Enter acts as OK; Esc cancels.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string m_programDir;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QCheckBox* m_pShowPassword = nullptr;
};

}  // namespace sorvane
