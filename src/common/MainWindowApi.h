// What the worker threads may do to the main window and its progress window. The windows
// implement it so that every call runs on the user-interface thread and returns when done;
// tests implement it with a recording fake.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace sorvane {

// Control IDs the workers name.
enum ControlId : int {
    kShopkeeperList = 1000,
    kAddUserButton = 1001,
    kRemoveUserButton = 1002,
    kDownloadButton = 1003,
    kStartCheckButton = 1008,
    kStopCheckButton = 1009,
    kItemList = 1010,
    kShopkeeperNameEdit = 1013,
    kShopkeeperPassEdit = 1014,
    kStatusLine = 1017,
};

// Columns of the item list.
enum ItemColumn : int {
    kColName = 0,
    kColStatus = 1,
    kColId = 2,
    kColLink = 3,
    kColViews = 4,
};

class MainWindowApi {
public:
    virtual ~MainWindowApi() = default;

    // Text of an edit control (1013 name, 1014 password), GBK.
    virtual std::string GetDlgItemText(int controlId) = 0;
    // Enables or disables one control.
    virtual void EnableControl(int controlId, bool enable) = 0;
    // Enables or disables, in this order, 1000, 1008, 1001, 1002, 1003.
    virtual void EnableAccountControls(bool enable) = 0;
    // Sets the status line (1017).
    virtual void SetStatusText(const std::string& text) = 0;

    // The item list (1010).
    virtual void AppendItemRow(const std::string& name, const std::string& link,
                               const std::string& id) = 0;
    virtual int ItemRowCount() = 0;
    virtual std::string ItemText(int row, int column) = 0;
    virtual void SetItemText(int row, int column, const std::string& text) = 0;
    virtual void EnsureItemVisible(int row) = 0;
    // Empties column 1 of every row, the row count re-read on each step.
    virtual void ClearStatusColumn() = 0;
    // True when at least two rows carry exactly `name` in column 0; carried out whole on
    // the list's own thread.
    virtual bool HasDuplicateName(const std::string& name) = 0;

    // A check worker's trip to the windows between two searches, as one call. The windows
    // carry it out in one trip to the UI thread, where the single calls would cost a trip
    // each; the default makes the single calls, in this order:
    // writes `done` into its row's status column (nothing when it names no row), takes the
    // next row with `takeRow`, reads the row count and stops when the row is past the end,
    // reads `checking` and stops when it is false; otherwise scrolls the row into view, reads
    // its name and id, sets the status line to `statusPrefix` + name and the row's status
    // column to `rowStatus`.
    struct RowVerdict {
        int row = -1;  // none: the worker has not searched a row yet
        std::string name;
        std::string text;
        // Written instead of `text` when not empty and HasDuplicateName(name).
        std::string duplicateText;
    };
    enum class RowStart { Begun, PastEnd, Stopped };
    struct CheckRowStart {
        RowStart state = RowStart::Begun;
        int row = -1;
        std::string name;
        std::string id;
    };
    virtual CheckRowStart NextCheckRow(const RowVerdict& done, const std::function<int()>& takeRow,
                                       const std::atomic<bool>& checking,
                                       const std::string& statusPrefix,
                                       const std::string& rowStatus);

    // The progress window.
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void HideProgress() = 0;

    // A message box with an OK button (GBK text); returns when the user has answered.
    virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace sorvane
