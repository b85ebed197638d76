// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/ConsoleDownloadFront.h"

#include "common/CodePageConverter.h"
#include "console/ConsoleOutput.h"

namespace sorvane::console {

// The status is kept in GBK for the caller to read later; only the printed copy is converted to
// UTF-8, and --quiet suppresses it.
void ConsoleDownloadFront::Status(const std::string& text) {
    m_lastStatus = text;
    m_out.Info(GbkToUtf8(text));
}

// Shown only as the terminal's progress line, so it disappears with --quiet or when standard error
// is not a terminal.
void ConsoleDownloadFront::PageBegun(int page, int itemsSoFar) {
    m_out.Progress("下载第 " + std::to_string(page) + " 页，已读 " + std::to_string(itemsSoFar) +
                   " 个宝贝");
}

// Items are kept in the order they were read.
void ConsoleDownloadFront::ItemRead(const ItemRecord& item) { m_items.push_back(item); }

void ConsoleDownloadFront::Message(const std::string& text) { m_out.Error(GbkToUtf8(text)); }

// An empty progress line clears the page counter from the terminal once the download is over.
void ConsoleDownloadFront::DownloadEnded(const DownloadSummary& summary) {
    m_summary = summary;
    m_out.Progress("");
}

}  // namespace sorvane::console
