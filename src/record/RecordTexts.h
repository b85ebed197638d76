// SPDX-License-Identifier: GPL-3.0-or-later
// The history's texts (GBK), shared by every front.
#pragma once

#include <string>

namespace sorvane {

// A run could not write its history; `reason` is GBK.
std::string TextHistoryNotSaved(const std::string& reason);
// `path` is a file path (UTF-8 bytes), `reason` SQLite's or the system's text.
std::string TextHistoryOpenFailed(const std::string& path, const std::string& reason);
std::string TextHistoryNewer(const std::string& path);
std::string TextHistoryMovedAside(const std::string& path, const std::string& aside);
const std::string& TextHistoryClosed();
const std::string& TextHistoryNoVerdict();

}  // namespace sorvane
