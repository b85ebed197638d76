// The item-link pattern over one 200 KB list page: our matcher against std::regex
// (ECMAScript, icase), the library's own engine, on the same page.
#include <benchmark/benchmark.h>

#include <regex>
#include <string>

#include "common/CodePageConverter.h"
#include "common/Config.h"
#include "download/OnSalePage.h"
#include "match/PatternMatcher.h"

namespace sorvane::bench {
namespace {

// A list page as a seller centre serves it: mostly markup, 40 item anchors among it.
std::string ListPage(std::size_t bytes) {
    // The titles and labels are converted to GBK, so the page holds the same multibyte bytes a
    // downloaded list page carries and both matchers run over non-ASCII text.
    const std::string title = Utf8ToGbk("新款纯棉短袖T恤男士夏季圆领");
    const std::string filler = "<tr class=\"row\"><td class=\"price\">" + Utf8ToGbk("价格") +
                               " 128.00</td><td><span class=\"stock\">" + Utf8ToGbk("库存") +
                               " 12</span></td><td><a href=\"/edit?id=1\">edit</a></td></tr>\r\n";
    std::string page = "<html><body><p>" + Utf8ToGbk("共有2000条记录") + "</p>\r\n";
    // Rows are appended until the page reaches `bytes`, so the page ends up slightly over 200 KB;
    // every 25th row (n = 0, 25, 50, …) is an item anchor and the rest are filler.
    for (int n = 0; page.size() < bytes; ++n) {
        if (n % 25 == 0) {
            // The anchor tag is written in upper case, so the pattern only finds it when it
            // matches case-insensitively, as the icase regex does.
            page += "<td><A HREF=\"http://" + std::string(config::kItemHost) +
                    "/auction/item_detail.htm?item_num_id=" + std::to_string(1000000 + n) +
                    "\" target=\"_blank\" title=\"" + title + "\">" + title + "</A></td>\r\n";
        } else {
            page += filler;
        }
    }
    return page;
}

const std::string& Page() {
    // The page is built once, on the first call, and both benchmarks scan these same bytes.
    static const std::string page = ListPage(200 * 1024);
    return page;
}

void BM_PatternMatcherListPage(benchmark::State& state) {
    const std::string pattern = OnSalePage::ItemLinkPattern(config::kItemHost);
    std::size_t found = 0;
    for (auto _ : state) {
        PatternMatcher matcher(pattern);  // compiled afresh for every page, as the worker does
        MatchList matches;
        matcher.MatchAll(Page(), matches);
        // Only the last iteration's count survives; it becomes the "matches" counter, so the two
        // benchmarks can be checked for finding the same anchors.
        found = matches.size();
        benchmark::DoNotOptimize(matches);
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_PatternMatcherListPage)->Unit(benchmark::kMillisecond);

void BM_StdRegexListPage(benchmark::State& state) {
    const std::string pattern = OnSalePage::ItemLinkPattern(config::kItemHost);
    std::size_t found = 0;
    for (auto _ : state) {
        // The regex is compiled inside the loop, like the matcher above, so both timings include
        // compiling the pattern.
        const std::regex re(pattern, std::regex::ECMAScript | std::regex::icase);
        // Reset on each pass so the count is one page's matches, not a running total.
        found = 0;
        for (std::sregex_iterator it(Page().begin(), Page().end(), re), end; it != end; ++it) {
            benchmark::DoNotOptimize(it->str());
            ++found;
        }
    }
    state.counters["matches"] = static_cast<double>(found);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Page().size()));
}
BENCHMARK(BM_StdRegexListPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sorvane::bench
