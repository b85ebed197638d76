// SPDX-License-Identifier: GPL-3.0-or-later
// The whole text of a small settings file (settings.json, notify.json), read the same way for
// each: a regular file only, so that a folder or a device in its place is refused by name.
#pragma once

#include <string>

namespace sorvane {

// 0 with the file's bytes in `text`; otherwise the errno that stopped it (ENOENT: no file,
// EISDIR: a folder, EINVAL: some other kind of file).
int ReadSettingsFileText(const std::string& path, std::string& text);

}  // namespace sorvane
