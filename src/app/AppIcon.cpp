// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace sorvane {

namespace {

// An orange tile with a magnifying glass: the tool searches for its items.
QPixmap DrawIcon(int size) {
    QPixmap pixmap(size, size);
    // Transparent fill keeps the corners outside the rounded tile clear.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient fill(0, 0, 0, s);
    fill.setColorAt(0, QColor(0xFF, 0x9A, 0x2E));
    fill.setColorAt(1, QColor(0xE8, 0x5D, 0x04));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // The half-pixel inset keeps the edge from clipping; at 32 px the tile spans 0.5 to 31.5 with
    // corner radius 6.4.
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.2, s * 0.2);

    QPen pen(Qt::white);
    pen.setWidthF(s * 0.11);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // At 32 px the lens spans x 6.4 to about 20.5 and y 5.8 to about 19.8.
    const QRectF lens(s * 0.2, s * 0.18, s * 0.44, s * 0.44);
    p.drawEllipse(lens);
    // The handle is drawn wider than the lens ring.
    pen.setWidthF(s * 0.14);
    p.setPen(pen);
    p.drawLine(QPointF(s * 0.58, s * 0.56), QPointF(s * 0.8, s * 0.78));
    return pixmap;
}

}  // namespace

QIcon AppIcon() {
    QIcon icon;
    // QIcon picks among these five drawn sizes.
    for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(DrawIcon(size));
    return icon;
}

}  // namespace sorvane
