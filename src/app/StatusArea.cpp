// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusArea.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "app/DialogUnits.h"

namespace sorvane {

// Builds the group with a label that takes all spare width, then a progress bar kept hidden until
// ShowProgress, then the help and latest-version buttons. Their clicks are passed on as the
// HelpRequested and LatestVersionRequested signals. Every size is in dialog units taken from the
// group's font.
StatusArea::StatusArea(QWidget* parent) : QGroupBox(QString::fromUtf8("状态"), parent) {
    setObjectName(QStringLiteral("statusArea"));
    setFocusPolicy(Qt::NoFocus);
    const DialogUnits du(font());
    m_line = new QLabel(this);
    m_line->setObjectName(QStringLiteral("statusLine"));
    m_line->setTextFormat(Qt::PlainText);
    // The line gives way to the buttons; its whole text is in the tooltip.
    m_line->setMinimumWidth(du.X(60));
    // With the Ignored horizontal policy the layout can shrink the label below its text's width,
    // so a long message never widens the window; the minimum width above keeps part of it visible.
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("checkProgress"));
    m_progress->setFixedSize(du.Size(100, 12));
    m_progress->setTextVisible(true);
    m_progress->hide();
    m_help = new QPushButton(QString::fromUtf8("帮助"), this);
    m_help->setObjectName(QStringLiteral("help"));
    m_help->setToolTip(QString::fromUtf8("在浏览器中打开使用说明 (F1)"));
    m_help->setFixedSize(du.Size(30, 14));
    // Neither button becomes the dialog's default button when it gets focus, so Enter pressed in
    // the window does not press help or the latest-version button.
    m_help->setAutoDefault(false);
    connect(m_help, &QPushButton::clicked, this, &StatusArea::HelpRequested);
    m_latest = new QPushButton(QString::fromUtf8("点击获得最新版"), this);
    m_latest->setObjectName(QStringLiteral("latestVersion"));
    m_latest->setFixedSize(du.Size(70, 14));
    m_latest->setAutoDefault(false);
    connect(m_latest, &QPushButton::clicked, this, &StatusArea::LatestVersionRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(du.X(9), du.Y(9), du.X(8), du.Y(4));
    layout->setSpacing(du.X(4));
    layout->addWidget(m_line, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_help);
    layout->addWidget(m_latest);
}

void StatusArea::SetText(const QString& text) {
    m_line->setText(text);
    m_line->setToolTip(text);
}

QString StatusArea::Text() const { return m_line->text(); }

void StatusArea::ShowProgress(int rows) {
    // The clock restarts with each check, so the time-left estimate measures only this run's pace.
    m_clock.start();
    SetProgress(0, rows);
    m_progress->show();
}

void StatusArea::SetProgress(int done, int rows) {
    // A progress bar repaints itself at once on every new value; held, it waits for the
    // window's next frame like the rest of the window.
    m_progress->setUpdatesEnabled(false);
    // A maximum of at least 1 keeps the bar's range valid for a zero-row check, and the value is
    // clamped so it never passes the maximum.
    m_progress->setMaximum(std::max(1, rows));
    m_progress->setValue(std::min(done, rows));
    QString text = QStringLiteral("%1/%2").arg(done).arg(rows);
    if (done > 0 && done < rows) {
        // The time left is the average time per finished row times the rows still to do. For
        // example, 30000 ms after 10 of 40 rows: 30000/10 = 3000 ms per row, times 30 rows = 90000
        // ms, which is 90 s and reads 1分30秒. It is shown only strictly between 0 and rows: there
        // is no pace yet at 0, and nothing is left at the end.
        const qint64 left = m_clock.elapsed() / done * (rows - done) / 1000;
        text += QString::fromUtf8(" 剩余约%1分%2秒").arg(left / 60).arg(left % 60);
    }
    m_progress->setFormat(text);
    m_progress->setUpdatesEnabled(true);
}

void StatusArea::HideProgress() { m_progress->hide(); }

}  // namespace sorvane
