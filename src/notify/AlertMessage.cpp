// SPDX-License-Identifier: GPL-3.0-or-later
#include "notify/AlertMessage.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "common/CodePageConverter.h"
#include "notify/NotifyTexts.h"

namespace sorvane {
namespace {

using Json = nlohmann::json;

// The seller reads the time of their own clock.
std::string LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills a local `tm` rather than shared static storage. The format yields 16
    // characters, which fits the 32-byte buffer.
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    return buf;
}

std::string ItemLine(int n, const ReportedItem& item) {
    // A demoted item reads as demoted, unless it is shielded; then the text for the shielded
    // verdict is used.
    const std::string verdict = item.demoted && item.verdict != Verdict::Shielded
                                    ? TextAlertDemoted()
                                    : GbkToUtf8(VerdictText(item.verdict));
    std::string line = std::to_string(n) + ". " + GbkToUtf8(item.title) + "：" + verdict;
    // Empty ranks, link or evidence add nothing to the line.
    const std::string ranks = TextAlertRanks(item.rankBefore, item.rankNow);
    if (!ranks.empty()) line += " " + ranks;
    if (!item.link.empty()) line += " " + TextAlertLink(item.link);
    if (!item.evidence.empty()) line += " " + TextAlertEvidence(item.evidence);
    return line + "\n";
}

// Shielded or demoted items are alarms. Every other item counts as explained.
bool IsAlarm(const ReportedItem& item) { return item.verdict == Verdict::Shielded || item.demoted; }

}  // namespace

bool ComposeAlert(const RunReport& report, const AlertRules& rules, AlertMessage& message) {
    int newlyExplained = 0, explained = 0;
    for (const ReportedItem& item : report.items) {
        if (IsAlarm(item)) continue;
        ++explained;
        // The bool adds 1 when the verdict differs from the previous one.
        newlyExplained += item.previous != item.verdict;
    }
    const int dropped = report.DroppedOut();
    const bool failed = report.failure != RunFailure::None;
    const bool explainedNews = rules.allCauses && newlyExplained > 0;
    // Without a drop, a failure, explained news under allCauses, or a daily summary request, no
    // message is made.
    if (dropped == 0 && !failed && !explainedNews && !rules.dailySummary) return false;

    const std::string account = GbkToUtf8(report.account);
    AlertMessage m;
    m.account = account;
    // The subject is chosen by priority: drop, then failure, then explained news, then summary. A
    // run with 2 drops and a failure gets the drop subject, and its failure still shows in the
    // body.
    m.subject = dropped > 0     ? TextAlertDroppedSubject(account, dropped)
                : failed        ? TextAlertFailedSubject(account, report.failure)
                : explainedNews ? TextAlertExplainedSubject(account, newlyExplained)
                                : TextAlertSummarySubject(account);
    std::string& t = m.text;
    t = TextAlertHeading(account, LocalTimeNow()) + "\n\n";
    if (failed) t += TextAlertFailure(GbkToUtf8(report.failureText)) + "\n\n";
    // One counter numbers both lists. With 2 alarm lines, the explained list starts at 3.
    int n = 0;
    if (dropped > 0) {
        t += TextAlertDroppedHeading() + "\n";
        for (const ReportedItem& item : report.items)
            if (IsAlarm(item)) t += ItemLine(++n, item);
        t += "\n";
    } else if (report.Checked() > 0) {
        t += TextAlertNothingDropped() + "\n\n";
    }
    if (explained > 0 && rules.allCauses) {
        t += TextAlertExplainedHeading() + "\n";
        for (const ReportedItem& item : report.items)
            if (!IsAlarm(item)) t += ItemLine(++n, item);
        t += "\n";
    }
    if (report.Checked() > 0 || report.Count(Verdict::None) > 0)
        t += TextAlertCounts(report) + "\n";
    // Without allCauses, explained items are only summed up, not listed.
    if (explained > 0 && !rules.allCauses) t += TextAlertExplainedNotListed(report) + "\n";
    // The message is built in `m` and moved out only here, so an early false leaves the caller's
    // message untouched.
    message = std::move(m);
    return true;
}

AlertMessage SampleAlert() {
    return AlertMessage{"", TextAlertSampleSubject(), TextAlertSampleBody()};
}

std::string AlertRunJson(const RunReport& report, const AlertMessage& message) {
    Json items = Json::array();
    for (const ReportedItem& item : report.items) {
        // A rank of 0 or below becomes null.
        const auto orNull = [](int n) { return n > 0 ? Json(n) : Json(nullptr); };
        items.push_back(
            {{"item_id", item.id},
             {"title", GbkToUtf8(item.title)},
             {"verdict", std::string(VerdictKey(item.verdict))},
             {"previous", item.previous == Verdict::None
                              ? Json(nullptr)
                              : Json(std::string(VerdictKey(item.previous)))},
             {"rank", orNull(item.rankNow)},
             {"previous_rank", orNull(item.rankBefore)},
             {"demoted", item.demoted},
             {"link", item.link},
             {"evidence", item.evidence.empty() ? Json(nullptr) : Json(item.evidence)}});
    }
    Json counts = Json::object();
    // The loop starts at index 1, so index 0 is never written. Verdicts with a count of zero are
    // left out.
    for (std::size_t v = 1; v < report.counts.size(); ++v)
        if (report.counts[v] > 0)
            counts[std::string(VerdictKey(static_cast<Verdict>(v)))] = report.counts[v];
    const Json alert = {
        {"account", message.account},
        {"subject", message.subject},
        {"text", message.text},
        {"items", items},
        {"counts", counts},
        {"failure",
         report.failure == RunFailure::None ? Json(nullptr) : Json(GbkToUtf8(report.failureText))}};
    // dump(-1) writes compact JSON. The replace handler puts U+FFFD in place of invalid UTF-8,
    // such as raw ids or links, instead of throwing.
    return alert.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sorvane
