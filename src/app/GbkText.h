// SPDX-License-Identifier: GPL-3.0-or-later
// GBK text at the Qt boundary: the core's texts and the profile's names are GBK, widgets
// show UTF-16. Converted once where a text enters or leaves the windows.
#pragma once

#include <QString>
#include <string>

namespace sorvane {

QString GbkToQString(const std::string& gbk);
// Characters that GBK cannot hold become '?' and set *lossy.
std::string QStringToGbk(const QString& text, bool* lossy = nullptr);

}  // namespace sorvane
