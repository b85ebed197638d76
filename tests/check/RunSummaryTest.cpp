// SPDX-License-Identifier: GPL-3.0-or-later
// The sentence that ends a check, the same for both fronts.
#include <gtest/gtest.h>

#include "check/RunSummary.h"
#include "common/CodePageConverter.h"

namespace sorvane {
namespace {

TEST(RunSummary, CountsChangesAndHowTheRunEnded) {
    RunTally tally;
    tally.Add(Verdict::Normal, Verdict::Shielded);     // dropped out
    tally.Add(Verdict::Shielded, Verdict::Duplicate);  // came back
    tally.Add(Verdict::None, Verdict::Normal);
    tally.Add(Verdict::Normal, Verdict::Failed);
    struct Case {
        RunOutcome outcome;
        bool unchecked;
        const char* text;
    } const cases[] = {
        {RunOutcome::Finished, false,
         "检测完毕！掉出搜索1个，恢复1个。可能被屏蔽1，名称重复1，检测失败1，正常1。"},
        // A stop reads as an end of its own, and says what was left unchecked.
        {RunOutcome::Stopped, true,
         "停止检测！掉出搜索1个，恢复1个。可能被屏蔽1，名称重复1，检测失败1，正常1，未检测1。"},
        {RunOutcome::Failed, false,
         "停止检测！掉出搜索1个，恢复1个。可能被屏蔽1，名称重复1，检测失败1，正常1。"},
    };
    for (const Case& c : cases) {
        RunTally t = tally;
        if (c.unchecked) t.Add(Verdict::Normal, Verdict::None);
        EXPECT_EQ(GbkToUtf8(RunSummaryText(c.outcome, t)), c.text);
    }
}

}  // namespace
}  // namespace sorvane
