// SPDX-License-Identifier: GPL-3.0-or-later
// Why the search does not list an item: its own page tells whether the seller took it off
// the shelf, deleted it or retitled it, or whether it is still on sale as stored, which
// leaves the search itself to blame.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "net/FetchTimeouts.h"
#include "profile/ProfileRecords.h"
#include "record/Verdict.h"

namespace sorvane {

// What an item's page says of it.
enum class ItemPageState {
    OnSale,        // on sale under the stored title
    TitleChanged,  // on sale under another title
    Delisted,      // says it is off the shelf
    Removed,       // gone: a 404, or a page saying it does not exist
    Unknown,       // not fetched, or none of the above
};

struct ItemPageReading {
    ItemPageState state = ItemPageState::Unknown;
    std::string reason;    // GBK: why the state is unknown; empty otherwise
    bool stopped = false;  // the run was stopped while the page was on its way
};

class MissDiagnosis {
public:
    // `running`, when given, is the run's flag: a page on its way when it goes down is
    // abandoned.
    explicit MissDiagnosis(FetchTimeouts timeouts = {}, const std::atomic<bool>* running = nullptr);

    // Fetches the item's page and reads it.
    ItemPageReading Read(const ItemRecord& item) const;
    // What a page that came with a 2xx status says of `item`.
    static ItemPageState Classify(std::string_view page, const ItemRecord& item);
    // The verdict of a miss (Shielded or BeyondDepth) once the item's page has been read: a
    // cause on the page replaces it, a page on sale as stored or one that tells nothing
    // leaves it.
    static Verdict VerdictOf(Verdict miss, ItemPageState state);

private:
    FetchTimeouts m_timeouts;
    const std::atomic<bool>* m_running;
};

}  // namespace sorvane
