// SPDX-License-Identifier: GPL-3.0-or-later
// The item-link pattern over one 200 KB list page, costed as a download runs it: compiled once
// per download, then one MatchAll per page. References on the same page: std::regex
// (ECMAScript, icase), the library's own engine, and a bare PCRE2-JIT scan with the same
// options and no character-boundary checks, the floor for any matcher built on that engine.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <memory>
#include <regex>
#include <string>

#include "BenchGoals.h"
#include "common/CodePageConverter.h"
#include "common/Site.h"
#include "download/OnSalePage.h"
#include "match/PatternMatcher.h"

namespace sorvane::bench {
namespace {

// The download's own item-link pattern (titles of up to 1,000 bytes).
std::string ItemLinkPattern() { return OnSalePage::ItemLinkPattern(Site().Origin(SiteHost::Item)); }

// A list page as a seller centre serves it: mostly markup, 40 item anchors among it.
std::string ListPage(std::size_t bytes) {
    const std::string title = Utf8ToGbk("新款纯棉短袖T恤男士夏季圆领");
    const std::string filler = "<tr class=\"row\"><td class=\"price\">" + Utf8ToGbk("价格") +
                               " 128.00</td><td><span class=\"stock\">" + Utf8ToGbk("库存") +
                               " 12</span></td><td><a href=\"/edit?id=1\">edit</a></td></tr>\r\n";
    std::string page = "<html><body><p>" + Utf8ToGbk("共有2000条记录") + "</p>\r\n";
    for (int n = 0; page.size() < bytes; ++n) {
        if (n % 25 == 0) {
            page += "<td><A HREF=\"" + Site().Origin(SiteHost::Item) +
                    "/auction/item_detail.htm?item_num_id=" + std::to_string(1000000 + n) +
                    "\" target=\"_blank\" title=\"" + title + "\">" + title + "</A></td>\r\n";
        } else {
            page += filler;
        }
    }
    return page;
}

const std::string& Page() {
    static const std::string page = ListPage(200 * 1024);
    return page;
}

void BM_PatternMatcherListPage(benchmark::State& state) {
    const std::string& page = Page();
    PatternMatcher matcher(ItemLinkPattern());  // once per download
    MatchList matches;
    std::size_t found = 0;
    for (auto _ : state) {
        matcher.MatchAll(page, matches);
        found = matches.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
// A warm-up, then three runs of a second each, shown as their mean, median and spread: the machine
// is shared, and the goals read the median.
void GoalRuns(benchmark::internal::Benchmark* b) {
    b->MinWarmUpTime(0.2)->MinTime(1)->Repetitions(3)->DisplayAggregatesOnly(true);
}
BENCHMARK(BM_PatternMatcherListPage)->Unit(benchmark::kMicrosecond)->Apply(GoalRuns);

// What a page costs when the pattern is compiled for every page.
void BM_PatternMatcherCompileAndMatch(benchmark::State& state) {
    std::size_t found = 0;
    for (auto _ : state) {
        PatternMatcher matcher(ItemLinkPattern());
        MatchList matches;
        matcher.MatchAll(Page(), matches);
        found = matches.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(BM_PatternMatcherCompileAndMatch)->Unit(benchmark::kMicrosecond);

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};

void BM_Pcre2JitBareListPage(benchmark::State& state) {
    const std::string pattern = ItemLinkPattern();
    std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
        pcre2_compile_context_create(nullptr));
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(
        reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
        PCRE2_CASELESS | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &error, &offset, context.get()));
    if (!code || pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) != 0) {
        state.SkipWithError("no PCRE2 JIT");
        return;
    }
    std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(Page().data());
    const std::size_t length = Page().size();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (std::size_t start = 0;
             pcre2_jit_match(code.get(), subject, length, start, 0, data.get(), nullptr) > 0;
             start = ovector[1]) {
            benchmark::DoNotOptimize(ovector[0]);
            ++found;
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}
BENCHMARK(BM_Pcre2JitBareListPage)->Unit(benchmark::kMicrosecond)->Apply(GoalRuns);

void BM_StdRegexListPage(benchmark::State& state) {
    const std::string& page = Page();
    const std::regex re(ItemLinkPattern(), std::regex::ECMAScript | std::regex::icase);
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (std::sregex_iterator it(page.begin(), page.end(), re), end; it != end; ++it) {
            benchmark::DoNotOptimize(it->str());
            ++found;
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_StdRegexListPage)->Unit(benchmark::kMillisecond)->Apply(GoalRuns);

}  // namespace
}  // namespace sorvane::bench

int main(int argc, char** argv) {
    using sorvane::bench::Goal;
    return sorvane::bench::RunWithGoals(
        argc, argv,
        {
            Goal{"2. item-link matching against std::regex", "BM_PatternMatcherListPage",
                 "BM_StdRegexListPage", 0, 100},
            Goal{"2. item-link matching against a bare PCRE2-JIT scan", "BM_PatternMatcherListPage",
                 "BM_Pcre2JitBareListPage", 2.0},
        });
}
