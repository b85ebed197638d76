// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/LastResults.h"

#include <utility>

#include "check/RankTrend.h"
#include "common/Settings.h"
#include "record/HistoryStore.h"

namespace sorvane {

LastResultMap LastResults::Load(const HistoryStore& history, const std::string& account,
                                int threshold) {
    if (threshold <= 0) threshold = CurrentSettings().DemotionThreshold();
    LastResultMap results;
    // One pass over the latest verdicts, into a table sized once: an account of 20,000 items
    // is read on every click.
    history.VisitLatest(
        account, [&](std::size_t count) { results.reserve(count); },
        [&](const std::string& id, HistoryEntry& entry, const ItemRanks& ranks) {
            if (entry.verdict == Verdict::None) return;  // a verdict this build does not know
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
            last.before = ranks.before;
            if (r.rank > 0) r.previousRank = ranks.earlier;
            r.demoted = RankTrend::IsDemotion(r.previousRank, r.rank, threshold);
            results.try_emplace(id, std::move(last));
        });
    return results;
}

}  // namespace sorvane
