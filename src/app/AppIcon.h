// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon, drawn rather than shipped so the program needs no image files.
#pragma once

#include <QIcon>

namespace sorvane {

QIcon AppIcon();

}  // namespace sorvane
