// SPDX-License-Identifier: GPL-3.0-or-later
// Downloads of sellers with 200, 2,000 and 20,000 items (20 to a list page), from the
// simulator with the waits zeroed: where the time goes, what the profile saves wrote, and
// the peak resident memory of a fresh process doing it. Goals, at 20,000 items: the time
// spent on the profile at most the time spent on the network and matching together, and the
// bytes the saves wrote at most 20 times the final profile.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "GoalLine.h"
#include "download/DownloadWorker.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

namespace sorvane::bench {
namespace {

using test::MarketSimProcess;
using test::TempDir;

// Each seller is named by its item count, for example 2000 gives "seller2000"; TheSim,
// WriteProfile and Download all rely on this naming to refer to the same seller.
std::string SellerName(int items) { return "seller" + std::to_string(items); }

// A front that only counts the items it is given.
class CountingFront : public DownloadFront {
public:
    void Status(const std::string&) override {}
    void PageBegun(int, int) override {}
    // Each item passed to the front is counted, and the rest of the callbacks are ignored.
    void ItemRead(const ItemRecord&) override { ++rows; }
    void Message(const std::string&) override {}
    void DownloadEnded(const DownloadSummary&) override {}
    int rows = 0;
};

// Downloads the seller's items into the profile in `dir`; the number of items given.
int Download(int items, const DownloadOptions& options) {
    CountingFront front;
    std::atomic<bool> downloading{true};
    RunDownload(SellerName(items), "secret", front, downloading, options);
    // Callers compare this count with the seller's item count and treat any shortfall as a failed
    // download.
    return front.rows;
}

// Set by main to argv[0] so that ChildPeakRss can run this same program again in child mode.
const char* kSelf = nullptr;

// A program directory whose profile holds the seller (or not: then nothing is stored).
void WriteProfile(const std::string& dir, int items, bool withAccount) {
    std::filesystem::create_directories(dir + "profile");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n";
    // Without the account the profile holds only an empty data element, giving the no-profile
    // baseline for the memory figures.
    if (withAccount) xml += "<zhanggui name=\"" + SellerName(items) + "\" pass=\"secret\"/>\n";
    xml += "</data>\n";
    // The benchmark later reads this same file's size as the final profile size.
    test::WriteFile(dir + "profile/baobei.data", xml);
}

// `timings` may be null; RunChild passes nullptr because it only needs the memory figure.
DownloadOptions Options(const std::string& dir, DownloadTimings* timings) {
    DownloadOptions options;
    options.dataDir = dir;
    options.timings = timings;
    return options;
}

struct Sim {
    TempDir dir;
    std::unique_ptr<MarketSimProcess> process;
};

// The first call builds the catalog and starts the simulator, and later calls return it as it is,
// so a simulator that failed to start is not started again.
Sim& TheSim() {
    static Sim sim;
    if (sim.process) return sim;
    nlohmann::json sellers = nlohmann::json::array();
    for (int count : {200, 2000, 20000}) {
        nlohmann::json items = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            // Item ids are count × 100000 + i, for example item 5 of seller2000 gives "200000005";
            // because i < count ≤ 20,000 < 100,000, ids never clash across sellers, and the
            // largest, 2,000,019,999, still fits in an int.
            items.push_back({{"id", std::to_string(count * 100000 + i)},
                             {"title", "新款纯棉短袖T恤男士夏季圆领 " + std::to_string(i)}});
        }
        sellers.push_back({{"name", SellerName(count)}, {"password", "secret"}, {"items", items}});
    }
    // With 20 items to a page, the 20,000-item seller's download spans 1,000 list pages.
    const nlohmann::json catalog{{"list_page_size", 20}, {"sellers", sellers}};
    sim.process = std::make_unique<MarketSimProcess>(test::CatalogArgs(sim.dir, catalog.dump()));
    if (sim.process->ok()) sim.process->UseAsProxy();
    return sim;
}

// Peak RSS in KiB of a fresh process of this program that runs one download.
long ChildPeakRss(int items, bool withAccount) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's standard output goes into the pipe, so the parent reads the number that
        // RunChild prints.
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        const std::string n = std::to_string(items);
        execl(kSelf, kSelf, "--download-child", n.c_str(), withAccount ? "1" : "0",
              static_cast<char*>(nullptr));
        // This line is reached only if execl fails; _exit leaves without running the parent's exit
        // handlers in the child.
        _exit(127);
    }
    close(fds[1]);
    char buf[64] = {};
    // A single read of at most 63 bytes, and the buffer is zero-filled, so atol always sees a
    // terminator.
    const ssize_t got = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // The result is -1 if nothing was read or the child failed, which includes RunChild returning
    // 1 on a short download.
    return got > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? std::atol(buf) : -1;
}

int RunChild(int items, bool withAccount) {
    TempDir dir;
    WriteProfile(dir.path(), items, withAccount);
    if (Download(items, Options(dir.path(), nullptr)) != items) return 1;
    rusage usage{};
    // ru_maxrss covers this whole process, which started fresh for this single download.
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

std::map<std::string, long>& PeakRss() {
    static std::map<std::string, long> peaks;
    return peaks;
}

constexpr int kGoalItems = 20000;

// The goal lines, printed after the table.
std::function<void()>& Goals() {
    // This stays empty until the 20,000-item run sets it, and main calls it only if it is set.
    static std::function<void()> goals;
    return goals;
}

// For example, 1,500,000 ns becomes 1.5 ms.
double Ms(std::chrono::nanoseconds ns) {
    return std::chrono::duration<double, std::milli>(ns).count();
}

void BM_Download(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    if (!TheSim().process->ok()) {
        state.SkipWithError("market-sim did not start (is MARKET_SIM set?)");
        return;
    }
    DownloadTimings total;
    std::uintmax_t profileBytes = 0;
    for (auto _ : state) {
        // Timing is paused so that creating the directory and profile stays out of the measured
        // time.
        state.PauseTiming();
        TempDir dir;
        WriteProfile(dir.path(), items, true);
        state.ResumeTiming();
        DownloadTimings timings;
        const int rows = Download(items, Options(dir.path(), &timings));
        state.PauseTiming();
        if (rows != items) state.SkipWithError("not every item came through");
        total.login += timings.login;
        total.fetch += timings.fetch;
        total.match += timings.match;
        total.store += timings.store;
        total.bytesWritten += timings.bytesWritten;
        // The page count is assigned, not summed, because it is a count per download rather than a
        // time.
        total.pages = timings.pages;
        // Read while `dir` is still in scope, so the file still exists.
        profileBytes = std::filesystem::file_size(dir.path() + "profile/baobei.data");
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pages"] = total.pages;
    state.counters["login_ms"] = Ms(total.login) / n;
    state.counters["network_ms"] = Ms(total.fetch) / n;
    state.counters["matching_ms"] = Ms(total.match) / n;
    state.counters["profile_ms"] = Ms(total.store) / n;
    state.counters["profile_KiB"] = static_cast<double>(profileBytes) / 1024.0;
    state.counters["bytes_written"] = static_cast<double>(total.bytesWritten) / n;
    if (items == kGoalItems) {
        const double profileMs = Ms(total.store) / n;
        const double otherMs = (Ms(total.fetch) + Ms(total.match)) / n;
        const double written = static_cast<double>(total.bytesWritten) / n;
        // The values are captured by copy because main runs this after all benchmarks have
        // finished and these locals are gone.
        Goals() = [=] {
            PrintGoal("1. download of 20,000 items: time on the profile vs network + matching",
                      Figure(profileMs, "ms", 0), Figure(otherMs, "ms", 0), profileMs / otherMs,
                      1.0, true);
            PrintGoal(
                "1. download of 20,000 items: bytes written by profile saves vs final profile",
                Figure(written / 1048576.0, "MiB"),
                Figure(static_cast<double>(profileBytes) / 1048576.0, "MiB"),
                written / static_cast<double>(profileBytes), 20.0, true);
        };
    }

    // These two child downloads run after the timed loop, so they add nothing to the measured
    // time.
    const long stored = ChildPeakRss(items, true);
    const long shownOnly = ChildPeakRss(items, false);
    state.counters["peak_rss_KiB"] = static_cast<double>(stored);
    state.counters["peak_rss_no_profile_KiB"] = static_cast<double>(shownOnly);
    // The 200-item run stores the baseline; this depends on the sizes running in the registered
    // order 200, 2000, 20000.
    if (items == 200) {
        PeakRss()["stored"] = stored;
        PeakRss()["shown"] = shownOnly;
    } else if (PeakRss()["stored"] > 0 && PeakRss()["shown"] > 0) {
        state.counters["rss_ratio"] =
            static_cast<double>(stored) / static_cast<double>(PeakRss()["stored"]);
        state.counters["rss_ratio_no_profile"] =
            static_cast<double>(shownOnly) / static_cast<double>(PeakRss()["shown"]);
    }
}
BENCHMARK(BM_Download)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(kGoalItems)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace sorvane::bench

int main(int argc, char** argv) {
    sorvane::bench::kSelf = argv[0];
    // Child mode is checked before benchmark::Initialize, so the benchmark flag parser never sees
    // the child arguments.
    if (argc == 4 && std::strcmp(argv[1], "--download-child") == 0)
        return sorvane::bench::RunChild(std::atoi(argv[2]), std::strcmp(argv[3], "1") == 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (sorvane::bench::Goals()) sorvane::bench::Goals()();
    return 0;
}
