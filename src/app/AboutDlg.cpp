// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/AppIcon.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "common/ActiveSite.h"
#include "common/SiteLocator.h"
#include "common/Version.h"

namespace sorvane {

// Every child is placed by absolute geometry in dialog units, with no layout; the window flags
// leave a title bar with a system menu and a close button.
CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutDlg"));
    setWindowTitle(QString::fromUtf8("关于 Sorvane"));
    setFont(DialogFont(9));
    // The units come from the font set just above, so that font must be set first; every size and
    // rectangle below scales with it.
    const DialogUnits du(font());
    setFixedSize(du.Size(180, 108));

    auto* icon = new QLabel(this);
    icon->setGeometry(du.Rect(12, 12, 22, 22));
    // The label's size is read after its geometry is set, and the pixmap is capped at 32 by 32
    // pixels.
    icon->setPixmap(AppIcon().pixmap(icon->size().boundedTo(QSize(32, 32))));
    icon->setAlignment(Qt::AlignCenter);

    auto* name =
        new QLabel(QString::fromUtf8("Sorvane %1 版").arg(QLatin1String(config::kVersion)), this);
    name->setGeometry(du.Rect(44, 14, 124, 10));
    auto* year = new QLabel(QStringLiteral("Copyright (C) 2010"), this);
    year->setGeometry(du.Rect(44, 27, 124, 10));

    // Which marketplace this program talks to: the site file in use.
    const QString sitePath = QString::fromStdString(SiteLocator::Describe(*ActiveSite::Get()));
    // The path may be wider than the 160-unit label, so the tooltip carries it whole.
    auto* site = new QLabel(QString::fromUtf8("站点文件：") + sitePath, this);
    site->setObjectName(QStringLiteral("siteFile"));
    site->setToolTip(sitePath);
    site->setGeometry(du.Rect(12, 40, 160, 10));

    auto* licence =
        new QLabel(QString::fromUtf8("本程序是自由软件，按 GNU 通用公共许可证第 3 版或（由您选择）"
                                     "任何更新的版本发布（GPL-3.0-or-later），不提供任何担保。"),
                   this);
    licence->setObjectName(QStringLiteral("licence"));
    licence->setWordWrap(true);
    licence->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    licence->setGeometry(du.Rect(12, 54, 160, 30));

    auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setGeometry(du.Rect(122, 88, 50, 14));
    ok->setAutoDefault(false);
    ok->setDefault(true);  // Enter and Esc both just close the box
    // Clicking OK accepts the dialog, so exec returns Accepted.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace sorvane
