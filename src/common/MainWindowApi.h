// What the worker threads may do to the main window and its progress window. The windows
// implement it so that every call runs on the user-interface thread and returns when done;
// tests implement it with a recording fake.
#pragma once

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

    // The progress window.
    virtual void SetProgressText(const std::string& text) = 0;
    virtual void HideProgress() = 0;

    // A message box with an OK button (GBK text); returns when the user has answered.
    virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace sorvane
