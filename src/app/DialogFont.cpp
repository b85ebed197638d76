// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DialogFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace sorvane {

namespace {

QString PickFamily() {
    // Chosen once, on the first call, from the families installed then; every later call returns
    // the same choice.
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        const QStringList preferred = {
            QStringLiteral("SimSun"),
            QString::fromUtf8("宋体"),
            QStringLiteral("NSimSun"),
            QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Noto Sans SC"),
            QStringLiteral("Source Han Sans SC"),
            QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("AR PL UMing CN"),
            QStringLiteral("Droid Sans Fallback"),
        };
        // The first family in the preferred list that is installed wins, compared without case, so
        // SimSun outranks every fallback.
        for (const QString& f : preferred) {
            if (installed.contains(f, Qt::CaseInsensitive)) return f;
        }
        return QString();  // the default face; fontconfig still falls back per glyph
    }();
    return family;
}

}  // namespace

QFont DialogFont(int pointSize) {
    QFont font;
    const QString family = PickFamily();
    // With no family found, the default QFont family is left as it is.
    if (!family.isEmpty()) font.setFamilies({family});
    font.setPointSize(pointSize);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace sorvane
