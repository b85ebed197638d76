// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and its progress window as the front of one download: every call is
// carried over to the UI thread.
#pragma once

#include "download/DownloadFront.h"

namespace sorvane {

class CSorvaneDlg;

class WindowDownloadFront : public DownloadFront {
public:
    explicit WindowDownloadFront(CSorvaneDlg& window) : m_window(window) {}

    void Status(const std::string& text) override;
    void PageBegun(int page, int itemsSoFar) override;
    void ItemRead(const ItemRecord& item) override;
    void Message(const std::string& text) override;
    void DownloadEnded(const DownloadSummary& summary) override;

private:
    CSorvaneDlg& m_window;
};

}  // namespace sorvane
