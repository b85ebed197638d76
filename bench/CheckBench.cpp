// SPDX-License-Identifier: GPL-3.0-or-later
// Check throughput against the simulated marketplace (no latency), each figure beside its
// reference measured in the same run:
//   - a check of 300 items with the pause zeroed, against three threads doing nothing but the
//     same number of bare page fetches (the ceiling);
//   - a check with the real 500 ms pause, against the pacing limit of 3 workers / 0.5 s;
//   - the peak resident memory of a 300-item and a 3,000-item check (pause zeroed), each in a
//     child process beside a child that only builds the same list.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BenchCatalog.h"
#include "ChildPeakRss.h"
#include "GoalLine.h"
#include "check/CheckRun.h"
#include "check/RecordingCheckFront.h"
#include "check/SearchScanner.h"
#include "net/PageFetcher.h"
#include "support/MarketSimProcess.h"

extern char** environ;

namespace sorvane {
namespace {

using namespace std::chrono_literals;

constexpr int kCatalogItems = 3000;

using bench::Items;

CheckOptions Options(const std::string& dir, std::chrono::milliseconds pause) {
    CheckOptions o;
    o.dataDir = dir;
    o.pause = pause;
    return o;
}

// Runs one whole check of `items` and returns once every worker has ended.
bool RunCheck(const std::vector<ItemRecord>& items, const CheckOptions& options) {
    auto run =
        CheckRun::Create(items, {}, std::make_shared<test::RecordingCheckFront>(false), options);
    if (!run->Start()) return false;
    run->WaitUntilEnded();
    return true;
}

test::TempDir* g_dir = nullptr;
// Items and seconds of every run of each benchmark, for the summary after the table.
struct Rate {
    double items = 0, seconds = 0;
    void Add(double n, std::chrono::steady_clock::time_point since) {
        items += n;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
    }
    double PerSecond() const { return seconds > 0 ? items / seconds : 0; }
};
Rate g_check, g_ceiling, g_paced;

// Three threads doing only the bare page fetches of `urls`: the ceiling of a check.
void BareFetches(const std::vector<std::string>& urls) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCheckWorkerCount; ++t) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < urls.size(); i = next++) {
                PageFetcher fetcher;
                std::string body;
                if (!fetcher.GetPage(urls[i], body)) std::abort();
                benchmark::DoNotOptimize(body.data());
            }
        });
    }
    for (auto& t : threads) t.join();
}

// A check with the pause zeroed and its ceiling, the same searches as bare fetches, taken
// in turns within each iteration so that both see the same load on the machine.
void BM_CheckAgainstCeiling(benchmark::State& state) {
    const auto items = Items(static_cast<int>(state.range(0)));
    std::vector<std::string> urls;
    for (const auto& item : items) urls.push_back(SearchScanner::PageUrl(item.name, 0));
    Rate check, ceiling;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        BareFetches(urls);
        ceiling.Add(static_cast<double>(urls.size()), t0);
        t0 = std::chrono::steady_clock::now();
        RunCheck(items, Options(g_dir->path(), 0ms));
        check.Add(static_cast<double>(items.size()), t0);
    }
    g_check.items += check.items;
    g_check.seconds += check.seconds;
    g_ceiling.items += ceiling.items;
    g_ceiling.seconds += ceiling.seconds;
    state.counters["check_items_per_s"] = check.PerSecond();
    state.counters["ceiling_items_per_s"] = ceiling.PerSecond();
    state.counters["check_of_ceiling"] = check.PerSecond() / ceiling.PerSecond();
}

void BM_Check_Paced(benchmark::State& state) {
    const auto items = Items(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        RunCheck(items, Options(g_dir->path(), 500ms));
        g_paced.Add(static_cast<double>(items.size()), t0);
    }
    state.counters["items_per_s"] = benchmark::Counter(
        static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["pacing_limit"] = kCheckWorkerCount / 0.5;
}

// Peak RSS (KiB) of a child process running `mode` over `count` items, as the child itself
// reads it from /proc (VmHWM) and writes it to its standard output. The rusage of a spawned
// child is no use here: it starts from the parent's resident size.
long ChildPeakRss(const char* mode, int count) {
    return bench::ChildPeakRssKib(
        {"bench_check", "--rss-child", mode, std::to_string(count), g_dir->path()});
}

void BM_PeakRss(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    long listOnly = 0, check = 0;
    for (auto _ : state) {
        listOnly = ChildPeakRss("list", count);
        check = ChildPeakRss("check", count);
    }
    state.counters["rss_list_only_kib"] = static_cast<double>(listOnly);
    state.counters["rss_check_kib"] = static_cast<double>(check);
    state.counters["check_minus_list_kib"] = static_cast<double>(check - listOnly);
}

int RssChild(const char* mode, int count, const std::string& dir) {
    const auto items = Items(count);
    if (std::strcmp(mode, "check") == 0 && !RunCheck(items, Options(dir, 0ms))) return 1;
    benchmark::DoNotOptimize(items.data());
    std::printf("%ld\n", bench::OwnPeakRssKib());
    return 0;
}

}  // namespace
}  // namespace sorvane

BENCHMARK(sorvane::BM_CheckAgainstCeiling)
    ->Arg(300)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_Check_Paced)
    ->Arg(30)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_PeakRss)
    ->Arg(300)
    ->Arg(3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    using namespace sorvane;
    // The child of BM_PeakRss: the proxy setting comes with the environment.
    if (argc == 5 && std::strcmp(argv[1], "--rss-child") == 0)
        return RssChild(argv[2], std::atoi(argv[3]), argv[4]);

    test::TempDir dir;
    g_dir = &dir;
    test::MarketSimProcess sim(test::CatalogArgs(dir, bench::CatalogJson(kCatalogItems)));
    if (!sim.ok()) {
        std::fprintf(stderr, "market-sim did not start (MARKET_SIM=%s)\n",
                     std::getenv("MARKET_SIM") ? std::getenv("MARKET_SIM") : "");
        return 1;
    }
    sim.UseAsProxy();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ceiling.PerSecond() > 0)
        bench::PrintGoal("5. check without pause vs the bare-fetch ceiling",
                         bench::Figure(g_check.PerSecond(), "items/s", 0),
                         bench::Figure(g_ceiling.PerSecond(), "items/s", 0),
                         g_check.PerSecond() / g_ceiling.PerSecond(), 0.8, false);
    if (g_paced.PerSecond() > 0)
        bench::PrintGoal("5. check with the 500 ms pause vs the pacing limit (3 workers / 0.5 s)",
                         bench::Figure(g_paced.PerSecond(), "items/s", 2),
                         bench::Figure(6.0, "items/s", 2), g_paced.PerSecond() / 6.0, 0.95, false);
    if (g_ceiling.PerSecond() > 0)
        std::printf(
            "check without pause: %.0f items/s = %.1f%% of the bare-fetch ceiling %.0f/s (goal "
            "80%%)\n",
            g_check.PerSecond(), 100 * g_check.PerSecond() / g_ceiling.PerSecond(),
            g_ceiling.PerSecond());
    if (g_paced.PerSecond() > 0)
        std::printf(
            "check with 500 ms pause: %.2f items/s = %.1f%% of the pacing limit 6/s (goal 95%%)\n",
            g_paced.PerSecond(), 100 * g_paced.PerSecond() / 6.0);
    return 0;
}
