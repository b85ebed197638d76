// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Skin.h"

#include <QApplication>
#include <QFile>

#include "common/ProgramDir.h"

namespace sorvane {

std::string SkinPath(const std::string& programDir) {
    return programDir + "skin" + kPathSeparator + "QQ2008.she";
}

bool AttachSkin(const std::string& path) {
    QFile file(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // A style sheet is small; anything huge is not ours and is not applied.
    constexpr qint64 kMaxSkinBytes = 1 << 20;
    if (file.size() > kMaxSkinBytes) return false;
    const QByteArray sheet = file.readAll();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return false;
    app->setStyleSheet(QString::fromUtf8(sheet));
    return true;
}

}  // namespace sorvane
