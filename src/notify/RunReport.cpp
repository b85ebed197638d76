// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/RunReport.h"

#include <algorithm>

#include "record/HistoryStore.h"

namespace sorvane {
namespace {

// Missing for a cause of the seller's own, or out of the search's reach: counted, no alarm.
bool IsExplainedMiss(Verdict v) {
    return v == Verdict::TitleChanged || v == Verdict::Delisted || v == Verdict::Removed ||
           v == Verdict::BeyondDepth;
}

}  // namespace

int RunReport::Checked() const {
    int n = 0;
    for (std::size_t v = 1; v < counts.size(); ++v) n += counts[v];
    return n;
}

int RunReport::Demoted() const {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [](const ReportedItem& i) { return i.demoted; }));
}

int RunReport::DroppedOut() const { return Count(Verdict::Shielded) + Demoted(); }

RunReport MakeRunReport(const std::string& account, const std::vector<RowRecord>& rows,
                        const std::unordered_map<std::string, Verdict>& previous,
                        const HistoryStore* history) {
    RunReport report;
    report.account = account;
    std::vector<ReportedItem> explained;
    bool anyShielded = false;
    for (const RowRecord& row : rows) {
        ++report.counts[static_cast<std::size_t>(row.verdict)];
        const bool alarm = row.verdict == Verdict::Shielded || row.demoted;
        if (!alarm && !IsExplainedMiss(row.verdict)) continue;
        ReportedItem item;
        item.id = row.item.id;
        item.title = row.item.name;
        item.link = row.item.link;
        item.evidence = row.evidence;
        item.verdict = row.verdict;
        const auto before = previous.find(row.item.id);
        if (before != previous.end()) item.previous = before->second;
        item.rankNow = row.rank;
        item.rankBefore = row.previousRank;
        item.demoted = row.demoted;
        anyShielded = anyShielded || row.verdict == Verdict::Shielded;
        (alarm ? report.items : explained).push_back(std::move(item));
    }
    // A missing item's rank before it went is the newest one the history holds of it.
    if (anyShielded && history != nullptr) {
        const auto ranks = history->Ranks(account);
        for (ReportedItem& item : report.items) {
            if (item.rankNow > 0 || item.rankBefore > 0) continue;
            // Newest: the run's own verdict holds no rank, or was never recorded.
            const auto it = ranks.find(item.id);
            if (it != ranks.end()) item.rankBefore = it->second.Newest();
        }
    }
    report.items.insert(report.items.end(), std::make_move_iterator(explained.begin()),
                        std::make_move_iterator(explained.end()));
    return report;
}

}  // namespace sorvane
