// Asks for a shopkeeper's name and password and adds the account to the profile file.
#pragma once

#include <QDialog>
#include <string>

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
    QPushButton* OkButton() const { return m_pOk; }
    QPushButton* CancelButton() const { return m_pCancel; }

    // The OK button: refuses a short name, else adds the account and closes on success.
    void OnOK();

protected:
    // Enter closes the dialog as confirmed without adding anything; Esc cancels.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string m_programDir;
    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pPassword = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

}  // namespace sorvane
