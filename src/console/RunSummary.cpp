// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/RunSummary.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "check/RunSummary.h"
#include "common/CodePageConverter.h"
#include "console/ConsoleOutput.h"
#include "console/ExitStatus.h"

namespace sorvane::console {
namespace {

using Json = nlohmann::json;

// Never throws on a byte that is no UTF-8: it is replaced.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json KeyOrNull(Verdict v) {
    // Verdict::None becomes JSON null rather than a key, so an item that had no earlier verdict
    // shows "previous": null.
    if (v == Verdict::None) return nullptr;
    return std::string(VerdictKey(v));
}

// An empty list yields [], never null. Titles arrive in GBK and are converted here, while ids are
// written as they are.
Json Changes(const std::vector<VerdictChange>& changes) {
    Json list = Json::array();
    for (const VerdictChange& c : changes)
        list.push_back({{"item_id", c.id},
                        {"title", GbkToUtf8(c.title)},
                        {"verdict", KeyOrNull(c.now)},
                        {"previous", KeyOrNull(c.before)}});
    return list;
}

// Ranks are written raw here, whereas VerdictJsonLine turns a rank of zero or below into null.
Json Demotions(const std::vector<VerdictChange>& demoted) {
    Json list = Json::array();
    for (const VerdictChange& c : demoted)
        list.push_back({{"item_id", c.id},
                        {"title", GbkToUtf8(c.title)},
                        {"rank", c.rankNow},
                        {"previous_rank", c.rankBefore}});
    return list;
}

// Zero or a negative count means nothing is known, so 0 becomes null and 3 stays 3.
Json PositiveOrNull(int n) { return n > 0 ? Json(n) : Json(nullptr); }

}  // namespace

// Everything derived is cleared first, so calling this twice does not double the counts or the
// lists. counts is indexed by the verdict's enum value, so its size must cover every Verdict.
void CompareWithPrevious(AccountResult& result) {
    result.counts = {};
    result.dropped.clear();
    result.returned.clear();
    result.demoted.clear();
    for (const RowRecord& row : result.rows) {
        ++result.counts[static_cast<std::size_t>(row.verdict)];
        // A demotion keeps the same verdict as both now and before, since only the rank moved. It
        // is recorded before the previous lookup so that the continue below cannot skip it.
        if (row.demoted)
            result.demoted.push_back(
                {row.item.id, row.item.name, row.verdict, row.verdict, row.rank, row.previousRank});
        const auto it = result.previous.find(row.item.id);
        // An item with no earlier verdict can neither drop out nor come back, but it is still
        // counted and may still be demoted.
        if (it == result.previous.end()) continue;
        const VerdictChange change{row.item.id, row.item.name, row.verdict, it->second};
        if (DroppedOut(it->second, row.verdict)) result.dropped.push_back(change);
        if (CameBack(it->second, row.verdict)) result.returned.push_back(change);
    }
}

std::vector<std::string> SummaryLines(const AccountResult& r) {
    std::vector<std::string> lines;
    // With no rows the run yields a single line. The note is already UTF-8 and is not converted,
    // unlike the account.
    if (r.rows.empty() && !r.note.empty()) {
        lines.push_back(GbkToUtf8(r.account) + "：" + r.note);
        return lines;
    }
    // The window's status line says the same of its run.
    RunTally tally;
    tally.counts = r.counts;
    tally.dropped = static_cast<int>(r.dropped.size());
    tally.back = static_cast<int>(r.returned.size());
    tally.demoted = static_cast<int>(r.demoted.size());
    // Any failure text or an interruption makes the summary say stopped, even if every row was
    // checked.
    const RunOutcome outcome =
        r.interrupted || !r.failure.empty() ? RunOutcome::Stopped : RunOutcome::Finished;
    lines.push_back(GbkToUtf8(r.account) + "：" + GbkToUtf8(RunSummaryText(outcome, tally)));
    for (const VerdictChange& c : r.dropped)
        lines.push_back("  掉出搜索：" + c.id + " " + Printable(GbkToUtf8(c.title)));
    for (const VerdictChange& c : r.returned)
        lines.push_back("  重新出现：" + c.id + " " + Printable(GbkToUtf8(c.title)));
    // For example, rankBefore 3 and rankNow 7 give "（第3名 → 第7名）".
    for (const VerdictChange& c : r.demoted)
        lines.push_back("  排名下降：" + c.id + " " + Printable(GbkToUtf8(c.title)) + "（第" +
                        std::to_string(c.rankBefore) + "名 → 第" + std::to_string(c.rankNow) +
                        "名）");
    if (!r.failure.empty()) lines.push_back("  失败：" + GbkToUtf8(r.failure));
    if (r.interrupted) lines.push_back("  检测已中断。");
    return lines;
}

// The order sets priority. A run with both a dropped item and a failure returns kExitShielded, and
// a changed site outranks both.
int AccountExitStatus(const AccountResult& r) {
    if (r.siteChanged) return kExitSiteChanged;
    if (r.DroppedOut()) return kExitShielded;
    if (r.SomethingFailed()) return kExitFailed;
    return kExitAllFound;
}

RunReport ReportOf(const AccountResult& r, const HistoryStore* history) {
    RunReport report = MakeRunReport(r.account, r.rows, r.previous, history);
    report.historyRun = r.historyRun;
    if (!r.failure.empty()) {
        // Failure text with no recorded kind falls back to the generic Run kind. The text stays
        // GBK.
        report.failure = r.failureKind == RunFailure::None ? RunFailure::Run : r.failureKind;
        report.failureText = r.failure;
    } else if (r.nothingStored) {
        report.failure = RunFailure::Run;
        // A note is used only when there is no failure. It is converted to GBK to match
        // failureText, which holds r.failure unconverted.
        report.failureText = Utf8ToGbk(r.note);
    }
    return report;
}

std::string AlertJson(const AccountResult& r, const AlertMessage& message) {
    Json alert = {{"account", GbkToUtf8(r.account)},
                  {"subject", message.subject},
                  {"text", message.text},
                  {"dropped", Changes(r.dropped)},
                  {"returned", Changes(r.returned)},
                  {"demoted", Demotions(r.demoted)},
                  {"failure", r.failure.empty() ? Json(nullptr) : Json(GbkToUtf8(r.failure))}};
    // The trailing newline ends the object as one complete line for the alert command.
    return Dump(alert) + "\n";
}

std::string VerdictJsonLine(const std::string& gbkAccount, const RowRecord& record) {
    // A page above 0 means the item was found. Position is given only when the item is found and
    // the position is positive: page 2 with position 0 yields "page": 2, "position": null. No
    // newline is appended here, unlike AlertJson.
    const bool found = record.page > 0;
    Json line = {
        {"account", GbkToUtf8(gbkAccount)},
        {"item_id", record.item.id},
        {"title", GbkToUtf8(record.item.name)},
        {"verdict", KeyOrNull(record.verdict)},
        {"page", found ? Json(record.page) : Json(nullptr)},
        {"position", found && record.position > 0 ? Json(record.position) : Json(nullptr)},
        {"rank", PositiveOrNull(record.rank)},
        {"searched_pages", PositiveOrNull(record.searchedPages)},
        {"rank_change", record.HasRankChange() ? Json(record.RankChange()) : Json(nullptr)},
        {"demoted", record.demoted},
        {"reason", record.reason.empty() ? Json(nullptr) : Json(GbkToUtf8(record.reason))},
        {"checked_at", record.checkedAt},
        {"evidence", record.evidence.empty() ? Json(nullptr) : Json(record.evidence)},
    };
    return Dump(line);
}

}  // namespace sorvane::console
