#include "app/WindowCheckFront.h"

#include "app/SorvaneDlg.h"
#include "app/UiThread.h"

namespace sorvane {

void WindowCheckFront::RowBegun(int row, const ItemRecord& item) {
    RunOnUiThread(&m_window, [&] {
        if (m_window.IsCurrentRun(m_serial)) m_window.ShowRowBegun(row, item);
    });
}

void WindowCheckFront::RowChecked(const RowRecord& record) {
    RunOnUiThread(&m_window, [&] {
        if (m_window.IsCurrentRun(m_serial)) m_window.ShowRowChecked(record);
    });
}

void WindowCheckFront::Message(const std::string& text) {
    RunOnUiThread(&m_window, [&] {
        if (m_window.IsCurrentRun(m_serial)) m_window.ShowMessage(text);
    });
}

void WindowCheckFront::RunEnded(RunOutcome outcome) {
    RunOnUiThread(&m_window, [&] {
        if (m_window.IsCurrentRun(m_serial)) m_window.ShowRunEnded(outcome);
    });
}

}  // namespace sorvane
