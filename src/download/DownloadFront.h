// SPDX-License-Identifier: GPL-3.0-or-later
// What a download tells the one who started it: the window's progress window and item
// list show it, the console prints it. Calls come from the download's own thread.
#pragma once

#include <string>
#include <vector>

#include "profile/ProfileRecords.h"

namespace sorvane {

enum class DownloadOutcome {
    Completed,    // every page read
    Incomplete,   // the list was replaced, but pages failed or items could not be read
    LoginFailed,  // the account was refused, or the server could not be reached
    Failed,       // the list could not be read at all: the stored list is untouched
    Cancelled,    // stopped by the user
};

struct DownloadSummary {
    DownloadOutcome outcome = DownloadOutcome::Completed;
    int itemsRead = 0;    // items given to the front
    int itemsStored = 0;  // of them, stored in the profile
    int pagesFailed = 0;
    int notRead = 0;    // the page's own total minus the items read, when more were promised
    int withoutId = 0;  // items listed without an item number: neither shown nor stored
    // The stored list is now the list read, whole; false: it holds what was stored before
    // (a list read in part keeps every stored item it did not reach).
    bool replaced = false;
    // The login answer or the first list page fit none of the site file's shapes: the
    // download stopped, and its message says the site's pages may have changed.
    bool siteChanged = false;
};

class DownloadFront {
public:
    virtual ~DownloadFront() = default;

    // One line of progress (GBK): the sign-in, a failed page, the end.
    virtual void Status(const std::string& text) = 0;
    // A list page is about to be read; `itemsSoFar` items have been read before it.
    virtual void PageBegun(int page, int itemsSoFar) = 0;
    virtual void ItemRead(const ItemRecord& item) = 0;
    // The new items of one list page, in page order, handed over together: a front that
    // shows them takes a page in one hand-over and one block of rows. By default, one
    // ItemRead per item.
    virtual void ItemsRead(const std::vector<ItemRecord>& items) {
        for (const ItemRecord& item : items) ItemRead(item);
    }
    // Something the user must be told once (GBK); returns when told.
    virtual void Message(const std::string& text) = 0;
    // The download is over; nothing of it reaches the front after this.
    virtual void DownloadEnded(const DownloadSummary& summary) = 0;
};

}  // namespace sorvane
