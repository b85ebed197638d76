// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowDownloadFront.h"

#include "app/SorvaneDlg.h"
#include "app/UiThread.h"

namespace sorvane {

void WindowDownloadFront::Status(const std::string& text) {
    RunOnUiThread(&m_window, [&] { m_window.SetProgressText(text); });
}

void WindowDownloadFront::PageBegun(int page, int itemsSoFar) {
    RunOnUiThread(&m_window, [&] { m_window.ShowPageBegun(page, itemsSoFar); });
}

void WindowDownloadFront::ItemRead(const ItemRecord& item) {
    RunOnUiThread(&m_window, [&] { m_window.AppendItemRow(item); });
}

void WindowDownloadFront::Message(const std::string& text) {
    RunOnUiThread(&m_window, [&] { m_window.ShowMessage(text); });
}

void WindowDownloadFront::DownloadEnded(const DownloadSummary& summary) {
    RunOnUiThread(&m_window, [&] { m_window.ShowDownloadEnded(summary); });
}

}  // namespace sorvane
