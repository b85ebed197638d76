// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/LastResults.h"

#include <utility>

#include "check/RankTrend.h"
#include "common/Settings.h"
#include "record/HistoryStore.h"

namespace sorvane {

std::unordered_map<std::string, LastResult> LastResults::Load(const HistoryStore& history,
                                                              const std::string& account,
                                                              int threshold) {
    if (threshold <= 0) threshold = CurrentSettings().DemotionThreshold();
    const auto ranks = history.Ranks(account);
    std::unordered_map<std::string, LastResult> results;
    for (auto& [id, entry] : history.LatestEntries(account)) {
        if (entry.verdict == Verdict::None) continue;  // a verdict this build does not know
        LastResult last;
        RowRecord& r = last.record;
        r.item.id = id;
        r.item.name = std::move(entry.title);
        r.verdict = entry.verdict;
        r.page = entry.page;
        r.position = entry.position;
        r.rank = entry.rank;
        r.searchedPages = entry.searchedPages;
        r.reason = std::move(entry.reason);
        r.checkedAt = std::move(entry.checkedAt);
        r.evidence = std::move(entry.evidence);
        if (const auto it = ranks.find(id); it != ranks.end()) {
            last.before = it->second.before;
            if (r.rank > 0) r.previousRank = it->second.earlier;
        }
        r.demoted = RankTrend::IsDemotion(r.previousRank, r.rank, threshold);
        results.emplace(id, std::move(last));
    }
    return results;
}

}  // namespace sorvane
