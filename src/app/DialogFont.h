// SPDX-License-Identifier: GPL-3.0-or-later
// The font the windows are laid out in.
#pragma once

#include <QFont>

namespace sorvane {

// SimSun at `pointSize` where it is installed, else the first CJK face we know of at that
// size, so Chinese text renders and the dialog units come out close to the original layout.
QFont DialogFont(int pointSize);

}  // namespace sorvane
