// The main window as the front of one check run: every call is carried over to the UI
// thread, and dropped there once the window has moved on to another run.
#pragma once

#include "check/CheckFront.h"

namespace sorvane {

class CSorvaneDlg;

class WindowCheckFront : public CheckFront {
public:
    WindowCheckFront(CSorvaneDlg& window, int runSerial) : m_window(window), m_serial(runSerial) {}

    void RowBegun(int row, const ItemRecord& item) override;
    void RowChecked(const RowRecord& record) override;
    void Message(const std::string& text) override;
    void RunEnded(RunOutcome outcome) override;

private:
    CSorvaneDlg& m_window;
    int m_serial;
};

}  // namespace sorvane
