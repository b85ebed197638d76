// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units to pixels: a dialog's geometry is given in units of its font's average
// character width / 4 and height / 8, so the layout follows the font.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace sorvane {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);

    int X(int units) const;
    int Y(int units) const;
    QRect Rect(int x, int y, int width, int height) const;
    QSize Size(int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

}  // namespace sorvane
