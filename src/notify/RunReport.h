// SPDX-License-Identifier: GPL-3.0-or-later
// What a run came to, as far as a message about it goes: the items worth a line of their own,
// the count of each verdict, and what failed. Both fronts make one from their rows.
#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "record/RowRecord.h"
#include "record/Verdict.h"

namespace sorvane {

class HistoryStore;

struct ReportedItem {
    std::string id;
    std::string title;  // GBK
    std::string link;
    std::string evidence;  // the kept result page of a miss; empty when none
    Verdict verdict = Verdict::None;
    Verdict previous = Verdict::None;  // its verdict before this run; None when none
    int rankBefore = 0;                // 0: none known
    int rankNow = 0;                   // 0: not found now
    bool demoted = false;
};

// How a run failed, when it did.
enum class RunFailure {
    None,
    Login,               // the seller centre refused the login, or could not be reached
    Download,            // the item list could not be read: nothing was checked
    DownloadIncomplete,  // part of the list could not be read: the rest was checked
    Search,              // the search site stopped answering, or answers what is no result page
    SiteChanged,         // the site's pages fit none of the site file's shapes: no verdict
    Run,                 // the check could not start
};

struct RunReport {
    std::string account;  // GBK
    // Shielded and demoted items, then those missing for a cause of their own, in list order.
    std::vector<ReportedItem> items;
    std::array<int, kVerdictCount> counts{};  // by Verdict; None: rows not checked
    RunFailure failure = RunFailure::None;
    std::string failureText;      // GBK: what the front said of it
    std::int64_t historyRun = 0;  // the run's row in the history; 0 when none

    int Count(Verdict v) const { return counts[static_cast<std::size_t>(v)]; }
    int Checked() const;
    int Demoted() const;
    // Shielded or demoted items: the ones that raise the alarm.
    int DroppedOut() const;
};

// The report of a run over `rows`. `previous` holds each item's verdict before the run;
// `history`, when given, tells the rank a shielded item had before it went missing.
RunReport MakeRunReport(const std::string& account, const std::vector<RowRecord>& rows,
                        const std::unordered_map<std::string, Verdict>& previous,
                        const HistoryStore* history);

}  // namespace sorvane
