// SPDX-License-Identifier: GPL-3.0-or-later
// The sentence that ends a check, the same for both fronts.
#include <gtest/gtest.h>

#include "check/ResultFilter.h"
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

// Each filter entry against each kind of row, and its count from the run's tally: only the
// shielded and the demoted rows are the ones that dropped out.
TEST(ResultFilter, WhatEachEntryShowsAndCounts) {
    struct Row {
        Verdict verdict;
        bool demoted;
    } const rows[] = {{Verdict::Normal, false},       {Verdict::Normal, true},
                      {Verdict::Duplicate, true},     {Verdict::Shielded, false},
                      {Verdict::Delisted, false},     {Verdict::Removed, false},
                      {Verdict::TitleChanged, false}, {Verdict::BeyondDepth, false},
                      {Verdict::Failed, false},       {Verdict::None, false}};
    struct Case {
        ResultFilter filter;
        int shown;
    } const cases[] = {
        {ResultFilter::All, 10},         {ResultFilter::DroppedOut, 3}, {ResultFilter::Shielded, 1},
        {ResultFilter::Demoted, 2},      {ResultFilter::Duplicate, 1},  {ResultFilter::Failed, 1},
        {ResultFilter::TitleChanged, 1}, {ResultFilter::Delisted, 1},   {ResultFilter::Removed, 1},
        {ResultFilter::BeyondDepth, 1},  {ResultFilter::Normal, 2},
    };
    ASSERT_EQ(std::size(cases), kResultFilterCount);
    RunTally tally;
    for (const Row& r : rows) tally.Add(Verdict::Normal, r.verdict, r.demoted);
    EXPECT_EQ(tally.demoted, 2);
    for (const Case& c : cases) {
        int shown = 0;
        for (const Row& r : rows) shown += FilterAccepts(c.filter, r.verdict, r.demoted);
        EXPECT_EQ(shown, c.shown) << static_cast<int>(c.filter);
        EXPECT_EQ(FilterCount(c.filter, tally.counts, tally.demoted), c.shown)
            << static_cast<int>(c.filter);
    }
    EXPECT_NE(GbkToUtf8(RunSummaryText(RunOutcome::Finished, tally)).find("排名下降2"),
              std::string::npos);
}

}  // namespace
}  // namespace sorvane
