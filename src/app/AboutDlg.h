// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: icon, product name and version, year, the site file in use, the licence, OK.
#pragma once

#include <QDialog>

namespace sorvane {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace sorvane
