// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls by the numbers their dialog template gives them, and the item
// list's columns.
#pragma once

namespace sorvane {

enum ControlId : int {
    kShopkeeperList = 1000,
    kAddUserButton = 1001,
    kRemoveUserButton = 1002,
    kDownloadButton = 1003,
    kCheckShieldBox = 1005,
    kCheckDuplicateBox = 1007,
    kStartCheckButton = 1008,
    kStopCheckButton = 1009,
    kItemList = 1010,
    kShopkeeperNameEdit = 1013,
    kShopkeeperPassEdit = 1014,
    kLatestVersionButton = 1016,
    kStatusLine = 1017,
};

enum ItemColumn : int {
    kColName = 0,
    kColStatus = 1,
    kColId = 2,
    kColLink = 3,
    kColViews = 4,
    kColPosition = 5,  // where the search listed the item
    kColPrevious = 6,  // its verdict in the check before
    kItemColumnCount = 7,
};

}  // namespace sorvane
