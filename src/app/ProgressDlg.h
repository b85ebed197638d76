// SPDX-License-Identifier: GPL-3.0-or-later
// The window a download shows while it runs: our small page, a busy bar, one line of progress
// text and a Cancel button that only asks the worker to stop.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace sorvane {

class ProgressDlg : public QDialog {
    Q_OBJECT

public:
    // Created hidden; `resourceDir` ends with a separator and holds file/load.html.
    // `onCancel` asks the running download to stop.
    ProgressDlg(std::function<void()> onCancel, const std::string& resourceDir,
                QWidget* owner = nullptr);

    void SetProgressText(const QString& text);
    QString ProgressText() const;
    // Hides the window; the page and the window stay for the next download.
    void HideProgress();
    // Shows the window centred on the screen, above every other window.
    void ShowProgress();

    // The page shown, for the record: empty when the file is missing.
    QUrl PageUrl() const;

    // Cancel, Esc and the close box: ask the worker to stop; the worker hides the window.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CenterOnScreen();

    std::function<void()> m_onCancel;
    QTextBrowser* m_pPage = nullptr;
    QProgressBar* m_pBusy = nullptr;
    QPushButton* m_pCancel = nullptr;
    QLabel* m_pText = nullptr;
};

}  // namespace sorvane
