// SPDX-License-Identifier: GPL-3.0-or-later
// A download as the console shows it: its status lines on standard error, its messages as
// errors, and the items it read kept for the check that follows.
#pragma once

#include <string>
#include <vector>

#include "download/DownloadFront.h"

namespace sorvane::console {

class ConsoleOutput;

class ConsoleDownloadFront : public DownloadFront {
public:
    explicit ConsoleDownloadFront(ConsoleOutput& out) : m_out(out) {}

    void Status(const std::string& text) override;
    void PageBegun(int page, int itemsSoFar) override;
    void ItemRead(const ItemRecord& item) override;
    void Message(const std::string& text) override;
    void DownloadEnded(const DownloadSummary& summary) override;

    // Calls come from the download's own thread, which is the caller's: no lock needed.
    const std::vector<ItemRecord>& Items() const { return m_items; }
    const std::string& LastStatus() const { return m_lastStatus; }
    const DownloadSummary& Summary() const { return m_summary; }

private:
    ConsoleOutput& m_out;
    std::vector<ItemRecord> m_items;
    std::string m_lastStatus;  // GBK
    DownloadSummary m_summary;
};

}  // namespace sorvane::console
