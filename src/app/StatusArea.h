// SPDX-License-Identifier: GPL-3.0-or-later
// The status area at the foot of the main window: the status line, the progress of a check
// (rows done, and the time left at the current pace), the help and the link to the latest
// version.
#pragma once

#include <QElapsedTimer>
#include <QGroupBox>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sorvane {

class StatusArea : public QGroupBox {
    Q_OBJECT

public:
    explicit StatusArea(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;

    // A check of `rows` rows begins: the progress shows until HideProgress.
    void ShowProgress(int rows);
    void SetProgress(int done, int rows);
    void HideProgress();

signals:
    void HelpRequested();
    void LatestVersionRequested();

private:
    QLabel* m_line;
    QProgressBar* m_progress;
    QPushButton* m_help;
    QPushButton* m_latest;
    QElapsedTimer m_clock;
};

}  // namespace sorvane
