// What the windows add to a check. A check of 2,000 rows in the real main window
// (offscreen, simulator without latency, pause zeroed) against the same check over a list of
// plain data, measured in the same run against the same simulator. Goal: at most 1.2 times
// the plain list, so the windows add no cost that grows with the list.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/SorvaneDlg.h"
#include "app/UiHooks.h"
#include "check/CheckRun.h"
#include "check/RecordingCheckFront.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

using namespace std::chrono_literals;

constexpr int kCatalogRows = 2000;

std::string ItemTitle(int i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Bench item %06d", i);
    return buf;
}
std::string ItemId(int i) { return std::to_string(7000000 + i); }

std::string CatalogJson() {
    std::string json = R"({"sellers":[{"name":"bench","password":"pw","items":[)";
    for (int i = 0; i < kCatalogRows; ++i) {
        if (i) json += ',';
        json += R"({"id":")" + ItemId(i) + R"(","title":")" + ItemTitle(i) + R"("})";
    }
    json += "]}]}";
    return json;
}

test::TempDir* g_dir = nullptr;
// Seconds of every run of each benchmark by row count, for the summary after the table.
std::map<int, std::vector<double>> g_plainSeconds, g_windowSeconds;

double Mean(const std::vector<double>& runs) {
    double sum = 0;
    for (double r : runs) sum += r;
    return runs.empty() ? 0 : sum / static_cast<double>(runs.size());
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

CheckOptions Options() {
    CheckOptions o;
    o.dataDir = g_dir->path();
    o.pause = 0ms;
    return o;
}

// The reference: the check over a list of plain data, every call under one mutex.
void BM_Check_PlainList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::vector<ItemRecord> items;
    for (int i = 0; i < rows; ++i) items.push_back({ItemTitle(i), "", ItemId(i)});
    for (auto _ : state) {
        auto front = std::make_shared<test::RecordingCheckFront>(false);
        const auto t0 = std::chrono::steady_clock::now();
        auto run = CheckRun::Create(items, {}, front, Options());
        if (!run->Start()) std::abort();
        run->WaitUntilEnded();
        g_plainSeconds[rows].push_back(Seconds(t0));
        if (front->VerdictOf(rows - 1) == Verdict::None) std::abort();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}

// The same check in the main window, shown offscreen; the UI thread serves the workers.
void BM_Check_Windows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        CSorvaneDlg window(g_dir->path(), g_dir->path());
        window.CheckSettings().pause = 0ms;
        window.show();
        for (int i = 0; i < rows; ++i) window.AppendItemRow(ItemTitle(i), "", ItemId(i));
        QCoreApplication::processEvents();

        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (window.RunningWorkers() == 0) loop.quit();
        });
        const auto t0 = std::chrono::steady_clock::now();
        window.OnStartCheck();
        poll.start();
        loop.exec();
        g_windowSeconds[rows].push_back(Seconds(t0));
        if (window.ItemText(rows - 1, kColStatus).empty()) std::abort();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace
}  // namespace sorvane

// 500 rows beside 2,000: a cost per row that grows with the list shows as a ratio that grows.
BENCHMARK(sorvane::BM_Check_PlainList)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_Check_Windows)
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    using namespace sorvane;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    UiHooks::SetMessageHook([](QWidget*, const std::string&) {});

    test::TempDir dir;
    g_dir = &dir;
    test::MarketSimProcess sim(test::CatalogArgs(dir, CatalogJson()));
    if (!sim.ok()) {
        std::fprintf(stderr, "market-sim did not start (MARKET_SIM=%s)\n",
                     std::getenv("MARKET_SIM") ? std::getenv("MARKET_SIM") : "");
        return 1;
    }
    sim.UseAsProxy();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [rows, runs] : g_windowSeconds) {
        const double window = Mean(runs);
        const double plain = Mean(g_plainSeconds[rows]);
        if (plain > 0)
            std::printf(
                "check of %d rows: windows %.3f s, plain list %.3f s, ratio %.2f (goal <= 1.2)\n",
                rows, window, plain, window / plain);
    }
    return 0;
}
