/*
 * The default NextCheckRow is built only from the class's single virtual calls, in the order the
 * header documents. It records the finished row's verdict, takes the next row, checks the end of
 * the list and the stop flag, then marks the new row as being checked.
 */
#include "common/MainWindowApi.h"

namespace sorvane {

MainWindowApi::CheckRowStart MainWindowApi::NextCheckRow(const RowVerdict& done,
                                                         const std::function<int()>& takeRow,
                                                         const std::atomic<bool>& checking,
                                                         const std::string& statusPrefix,
                                                         const std::string& rowStatus) {
    if (done.row >= 0) {
        const bool duplicate = !done.duplicateText.empty() && HasDuplicateName(done.name);
        SetItemText(done.row, kColStatus, duplicate ? done.duplicateText : done.text);
    }
    CheckRowStart start;
    start.row = takeRow();
    // The end of the list is checked before `checking`, so a run that is both stopped and out of
    // rows reports PastEnd.
    if (start.row >= ItemRowCount()) {
        start.state = RowStart::PastEnd;
        return start;
    }
    if (!checking) {
        start.state = RowStart::Stopped;
        return start;
    }
    EnsureItemVisible(start.row);
    start.name = ItemText(start.row, kColName);
    start.id = ItemText(start.row, kColId);
    SetStatusText(statusPrefix + start.name);
    SetItemText(start.row, kColStatus, rowStatus);
    return start;
}

}  // namespace sorvane
