// SPDX-License-Identifier: GPL-3.0-or-later
// GBK text at the Qt boundary. Widgets show UTF-16; what the workers read back must be the
// exact GBK bytes they wrote, so cells and edits keep those bytes beside the shown text.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>

namespace sorvane {

// The item data role in which a list cell keeps its GBK bytes.
inline constexpr int kGbkRole = Qt::UserRole + 1;

QString GbkToQString(const std::string& gbk);
// Characters that GBK cannot hold become '?' and set *lossy.
std::string QStringToGbk(const QString& text, bool* lossy = nullptr);

inline QByteArray GbkBytes(const std::string& gbk) {
    return QByteArray(gbk.data(), static_cast<qsizetype>(gbk.size()));
}
inline std::string GbkString(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace sorvane
