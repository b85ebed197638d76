// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgressDlg.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>

#include "app/DialogFont.h"
#include "app/DialogUnits.h"

namespace sorvane {

// The window flags give a title bar, system menu and close box, and keep the window above others;
// setModal(false) leaves the owner usable while a download runs. The cancel callback is stored for
// reject().
ProgressDlg::ProgressDlg(std::function<void()> onCancel, const std::string& resourceDir,
                         QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_onCancel(std::move(onCancel)) {
    setObjectName(QStringLiteral("ProgressDlg"));
    setWindowTitle(QString::fromUtf8("下载宝贝中..."));
    setModal(false);
    setFont(DialogFont(9));
    const DialogUnits du(font());
    // DialogUnits is built from the 9-point font set just above, so setFont must come first. Every
    // size and rectangle below is given in those units.
    setFixedSize(du.Size(306, 44));

    // The page area of 292 x 19 units holds the page and, below it, the activity bar: a
    // text browser does not animate.
    m_pPage = new QTextBrowser(this);
    m_pPage->setObjectName(QStringLiteral("page"));
    m_pPage->setGeometry(du.Rect(7, 3, 292, 12));
    m_pPage->setFrameShape(QFrame::NoFrame);
    m_pPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pPage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click on a link inside load.html does not load that page into this small area.
    m_pPage->setOpenLinks(false);
    m_pPage->setFocusPolicy(Qt::NoFocus);
    // The dialog's background shows through the page area.
    m_pPage->viewport()->setAutoFillBackground(false);
    m_pPage->document()->setDocumentMargin(1);
    const QString page =
        QFileInfo(QString::fromLocal8Bit(resourceDir.c_str()) + QStringLiteral("file/load.html"))
            .absoluteFilePath();
    // A missing page leaves the area blank; the download works the same.
    if (QFileInfo::exists(page)) m_pPage->setSource(QUrl::fromLocalFile(page));

    m_pBusy = new QProgressBar(this);
    m_pBusy->setObjectName(QStringLiteral("busy"));
    m_pBusy->setGeometry(du.Rect(7, 16, 292, 6));
    // A range of 0 to 0 makes the bar a moving busy indicator with no percentage, since the
    // download reports no total.
    m_pBusy->setRange(0, 0);
    m_pBusy->setTextVisible(false);

    m_pCancel = new QPushButton(QString::fromUtf8("取消"), this);
    m_pCancel->setObjectName(QStringLiteral("cancel"));
    m_pCancel->setGeometry(du.Rect(247, 29, 52, 12));
    // Enter does not press Cancel by making it the dialog's default button.
    m_pCancel->setAutoDefault(false);
    // reject() only calls the callback, so a click leaves the window on screen until the worker
    // hides it.
    connect(m_pCancel, &QPushButton::clicked, this, &ProgressDlg::reject);

    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("text"));
    m_pText->setGeometry(du.Rect(7, 29, 234, 13));
    m_pText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pText->setTextFormat(Qt::PlainText);

    // The window stays hidden until ShowProgress().
    hide();
}

void ProgressDlg::SetProgressText(const QString& text) { m_pText->setText(text); }

QString ProgressDlg::ProgressText() const { return m_pText->text(); }

void ProgressDlg::HideProgress() {
    // Not reject(): hiding must leave the download flag alone.
    hide();
}

void ProgressDlg::ShowProgress() {
    // The window is centred before show(), so it first appears already in place.
    CenterOnScreen();
    show();
}

QUrl ProgressDlg::PageUrl() const { return m_pPage->source(); }

void ProgressDlg::reject() {
    // With no callback, Cancel, Esc and the close box do nothing.
    if (m_onCancel) m_onCancel();
}

void ProgressDlg::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: the window stays until the worker notices.
    event->ignore();
    // The ignored event keeps the window open; the close box then behaves like Cancel.
    reject();
}

void ProgressDlg::CenterOnScreen() {
    // The owner's screen is used first, then the window's own, then the primary screen. With none
    // at all, the window stays where it was.
    const QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen() : this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame(QPoint(0, 0), size());
    // Example: an available area centred at (960, 520) and a 400 x 100 window give a top-left of
    // (760, 470).
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

}  // namespace sorvane
