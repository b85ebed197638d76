// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/RunSummary.h"

#include <utility>

#include "check/CheckTexts.h"
#include "common/CodePageConverter.h"

namespace sorvane {

// The row counts under its current verdict, so the totals of counts always equal the rows added.
void RunTally::Add(Verdict previous, Verdict now, bool isDemoted) {
    ++counts[static_cast<std::size_t>(now)];
    // A bool adds as 0 or 1, so one call raises demoted by at most one.
    demoted += isDemoted;
    dropped += DroppedOut(previous, now);
    back += CameBack(previous, now);
}

// The fixed part (outcome, dropped, back and four verdict counts) always appears, even at zero.
// Later parts appear only when their count is above zero.
std::string RunSummaryText(RunOutcome outcome, const RunTally& tally) {
    // Function-local statics are built once, on the first call, and C++ makes that first
    // initialization thread-safe.
    static const std::string kDropped = Utf8ToGbk("掉出搜索");
    static const std::string kBack = Utf8ToGbk("个，恢复");
    static const std::string kShielded = Utf8ToGbk("个。可能被屏蔽");
    static const std::string kDuplicate = Utf8ToGbk("，名称重复");
    static const std::string kFailed = Utf8ToGbk("，检测失败");
    static const std::string kNormal = Utf8ToGbk("，正常");
    static const std::string kUnchecked = Utf8ToGbk("，未检测");
    static const std::string kEnd = Utf8ToGbk("。");
    auto count = [&tally](Verdict v) { return std::to_string(tally.Count(v)); };
    std::string text = outcome == RunOutcome::Finished ? TextCheckFinished() : TextCheckStopped();
    text += kDropped + std::to_string(tally.dropped) + kBack + std::to_string(tally.back) +
            kShielded + count(Verdict::Shielded) + kDuplicate + count(Verdict::Duplicate) +
            kFailed + count(Verdict::Failed) + kNormal + count(Verdict::Normal);
    static const std::pair<Verdict, std::string> kExplained[] = {
        {Verdict::TitleChanged, Utf8ToGbk("，标题已修改")},
        {Verdict::Delisted, Utf8ToGbk("，已下架")},
        {Verdict::Removed, Utf8ToGbk("，已删除")},
        {Verdict::BeyondDepth, Utf8ToGbk("，前100页未找到")}};
    static const std::string kDemoted = Utf8ToGbk("，排名下降");
    // Parts follow the array's order. Example: a tally with 2 Delisted and no other explained
    // verdict appends only the Delisted label and 2.
    for (const auto& [verdict, label] : kExplained)
        if (tally.Count(verdict) > 0) text += label + count(verdict);
    if (tally.demoted > 0) text += kDemoted + std::to_string(tally.demoted);
    // Rows still at None are those no check reached, as after a stop.
    if (tally.Count(Verdict::None) > 0) text += kUnchecked + count(Verdict::None);
    return text + kEnd;
}

}  // namespace sorvane
