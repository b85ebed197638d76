// SPDX-License-Identifier: GPL-3.0-or-later
// What a long history costs. Histories written straight into the database (timed: under a
// minute each): a year of daily checks of 2,000 items (365 runs) and 30 runs of 20,000 items,
// each beside an empty history of an account with the same items. Goals, each pair taken in
// turns (PairTimes): opening the history and reading the account's items until the list is
// there (what start plus selecting the account does in the window; the last results follow
// from another thread, and the time until they are shown is reported), `sorvane-check
// --only-failed` with nothing to do, and the window program's start and end, each within 1.5
// times the same with the empty history. Reported: the size of the year's history before and
// after pruning. Then
// the check itself: `sorvane-check` checking 2,000 and 20,000 items with history, against the
// core's check in this process with history (1.2x) and without (1.3x), taken in turns.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchCatalog.h"
#include "BenchGoals.h"
#include "BenchHistory.h"
#include "GoalLine.h"
#include "InTurns.h"
#include "check/CheckRun.h"
#include "check/LastResults.h"
#include "check/RecordingCheckFront.h"
#include "profile/ProfileStore.h"
#include "record/HistoryStore.h"
#include "support/MarketSimProcess.h"

extern char** environ;

namespace sorvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kAccount = "bench";

using bench::Items;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Case {
    std::string name;  // "365x2000", ...
    int runs = 0, items = 0;
    test::TempDir full, empty;  // data folders: with this history, with none
    double writeSeconds = 0;
};

std::vector<std::unique_ptr<Case>> g_cases;
const char* g_console = SORVANE_CHECK_PROGRAM;
std::map<std::string, double> g_reported;

Case& TheCase(int index) { return *g_cases[static_cast<std::size_t>(index)]; }

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What start plus selecting the account does with the history: open it, read the account's
// items into the list, which the seller can use from then on; their last results (latest
// verdict, rank and its move) are read off the UI thread meanwhile, as the window does, and
// shown when read. Seconds until the list is there, and until the results are.
struct Selected {
    double listed = 0, shown = 0;
};

Selected StartAndSelect(const std::string& dataDir) {
    const auto t0 = Clock::now();
    auto history = std::make_shared<HistoryStore>(dataDir + "profile/");
    if (!history->Open()) std::abort();
    std::string password;
    std::vector<ItemRecord> items;
    if (!ProfileStore(dataDir).LoadShopkeeper(kAccount, password, items)) std::abort();
    auto results = std::async(std::launch::async,
                              [history] { return LastResults::Load(*history, kAccount).size(); });
    Selected at;
    at.listed = Seconds(t0);
    benchmark::DoNotOptimize(results.get());
    at.shown = Seconds(t0);
    return at;
}

// Runs a program to its end; its exit status, or -1.
int Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

template <typename Ours, typename Reference>
void Alternate(benchmark::State& state, Ours ours, Reference reference) {
    bench::PairTimes pair;
    bench::InTurns turns;
    for (auto _ : state) {
        double o = 0, r = 0;
        auto timeOurs = [&] {
            const auto t0 = Clock::now();
            ours();
            o = Seconds(t0) * 1e9;
        };
        auto timeReference = [&] {
            const auto t0 = Clock::now();
            reference();
            r = Seconds(t0) * 1e9;
        };
        turns.Run(timeOurs, timeReference);
        pair.Add(o, r);
    }
    pair.Report(state);
}

// The time until the list is there is the goal; the time until the last results are shown
// too is reported beside it.
std::map<std::string, std::pair<double, double>> g_resultsShown;  // case -> (ours, empty) s

void BM_StartAndSelect(benchmark::State& state) {
    Case& c = TheCase(static_cast<int>(state.range(0)));
    bench::PairTimes listed;
    std::vector<double> oursShown, emptyShown;
    bench::InTurns turns;
    for (auto _ : state) {
        Selected ours, empty;
        turns.Run([&] { ours = StartAndSelect(c.full.path()); },
                  [&] { empty = StartAndSelect(c.empty.path()); });
        listed.Add(ours.listed * 1e9, empty.listed * 1e9);
        oursShown.push_back(ours.shown);
        emptyShown.push_back(empty.shown);
    }
    listed.Report(state);
    g_resultsShown[c.name] = {Median(oursShown), Median(emptyShown)};
}

int OnlyFailed(const std::string& dataDir) {
    return Spawn({g_console, "--only-failed", "--quiet", "--account", kAccount, "--profile-dir",
                  dataDir + "profile"});
}

void BM_OnlyFailedNothingToDo(benchmark::State& state) {
    Case& c = TheCase(static_cast<int>(state.range(0)));
    Alternate(
        state,
        [&] {
            if (OnlyFailed(c.full.path()) != 0) std::abort();
        },
        [&] {
            if (OnlyFailed(c.empty.path()) != 0) std::abort();
        });
}

#ifdef SORVANE_WINDOW_PROGRAM
// The window program started in a portable folder of its own (a copy of it beside the
// profile) and closed right after its start.
int WindowStart(const std::string& dataDir) {
    return Spawn({dataDir + "sorvane"},
                 {"SORVANE_QUIT_AFTER_START=1", "QT_QPA_PLATFORM=offscreen"});
}

void BM_WindowProgramStart(benchmark::State& state) {
    Case& c = TheCase(static_cast<int>(state.range(0)));
    for (const std::string& dir : {c.full.path(), c.empty.path()}) {
        std::filesystem::copy_file(SORVANE_WINDOW_PROGRAM, dir + "sorvane",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Alternate(
        state,
        [&] {
            if (WindowStart(c.full.path()) != 0) std::abort();
        },
        [&] {
            if (WindowStart(c.empty.path()) != 0) std::abort();
        });
}
#endif

// The check: sorvane-check against the core in this process with and without history.
test::TempDir* g_checkDir = nullptr;
std::map<int, std::vector<double>> g_console_s, g_core_s, g_bare_s;

bool CoreCheck(int count, std::shared_ptr<HistoryStore> history) {
    CheckOptions o;
    o.dataDir = g_checkDir->path();
    o.pause = 0ms;
    o.account = kAccount;
    o.history = std::move(history);
    auto front = std::make_shared<test::RecordingCheckFront>(false);
    auto run = CheckRun::Create(Items(count), {}, front, o);
    if (!run->Start()) return false;
    run->WaitUntilEnded();
    return front->VerdictOf(count - 1) != Verdict::None;
}

void BM_CheckConsoleAndCore(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string consoleDir = g_checkDir->path() + "console" + std::to_string(count) + "/";
    const std::string coreDir = g_checkDir->path() + "core" + std::to_string(count) + "/";
    bench::WriteShopProfile(consoleDir, count);
    std::filesystem::create_directories(coreDir + "profile");
    int turn = 0;
    for (auto _ : state) {
        for (int k = 0; k < 3; ++k) {
            const int which = (turn + k) % 3;
            const auto t0 = Clock::now();
            if (which == 0) {
                if (Spawn({g_console, "--quiet", "--account", kAccount, "--profile-dir",
                           consoleDir + "profile"},
                          {"SORVANE_CHECK_PAUSE_MS=0"}) > 2)
                    std::abort();
                g_console_s[count].push_back(Seconds(t0));
            } else if (which == 1) {
                auto history = std::make_shared<HistoryStore>(coreDir + "profile/");
                if (!history->Open() || !CoreCheck(count, history)) std::abort();
                history.reset();  // closed, as the console's is at its end
                g_core_s[count].push_back(Seconds(t0));
            } else {
                if (!CoreCheck(count, nullptr)) std::abort();
                g_bare_s[count].push_back(Seconds(t0));
            }
        }
        ++turn;
    }
}

std::uintmax_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

// The year's history as it would stand after its daily pruning: a copy pruned to 180 days,
// then written out compact (the free pages a pruned file reuses are left out).
void ReportYearSize(const Case& c) {
    test::TempDir dir;
    const std::string from = c.full.path() + "profile/" + HistoryStore::kFileName;
    const std::string copy = dir.path() + HistoryStore::kFileName;
    std::filesystem::copy_file(from, copy);
    const double before = static_cast<double>(FileSize(from));
    {
        HistoryStore store(dir.path());
        if (!store.Open() || !store.PruneNow(180)) std::abort();
    }
    sqlite3* db = nullptr;
    sqlite3_open(copy.c_str(), &db);
    const std::string compact = dir.path() + "compact.sqlite";
    sqlite3_exec(db, ("VACUUM INTO '" + compact + "'").c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
    const double after = static_cast<double>(FileSize(compact));
    std::printf(
        "history of %d daily runs of %d items: %.1f MB in full, %.1f MB pruned to 180 days\n",
        c.runs, c.items, before / 1e6, after / 1e6);
    bench::PrintReported("21. size of a year of daily checks of 2,000 items, pruned to 180 days",
                         bench::Figure(after / 1e6, "MB"),
                         bench::Figure(before / 1e6, "MB unpruned"), after / before);
}

}  // namespace
}  // namespace sorvane

BENCHMARK(sorvane::BM_StartAndSelect)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_OnlyFailedNothingToDo)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#ifdef SORVANE_WINDOW_PROGRAM
BENCHMARK(sorvane::BM_WindowProgramStart)
    ->ArgName("case")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif
// Five rounds of the short check, whose figures the start of a process weighs on; three of
// the long one.
BENCHMARK(sorvane::BM_CheckConsoleAndCore)
    ->Arg(2000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_CheckConsoleAndCore)
    ->Arg(20000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    using namespace sorvane;
    for (const auto& [runs, items] : std::vector<std::pair<int, int>>{{365, 2000}, {30, 20000}}) {
        auto c = std::make_unique<Case>();
        c->runs = runs;
        c->items = items;
        c->name = std::to_string(runs) + " runs of " + std::to_string(items) + " items";
        bench::WriteShopProfile(c->full.path(), items);
        bench::WriteShopProfile(c->empty.path(), items);
        c->writeSeconds = bench::WriteShopHistory(c->full.path() + "profile/", runs, items);
        bench::WriteShopHistory(c->empty.path() + "profile/", 0, items);
        std::printf("%s written in %.1f s (%.1f MB)\n", c->name.c_str(), c->writeSeconds,
                    FileSize(c->full.path() + "profile/" + HistoryStore::kFileName) / 1e6);
        g_cases.push_back(std::move(c));
    }

    test::TempDir checkDir;
    g_checkDir = &checkDir;
    test::MarketSimProcess sim(test::CatalogArgs(checkDir, bench::CatalogJson(20000)));
    if (!sim.ok()) {
        std::fprintf(stderr, "market-sim did not start (MARKET_SIM=%s)\n",
                     std::getenv("MARKET_SIM") ? std::getenv("MARKET_SIM") : "");
        return 1;
    }
    sim.UseAsProxy();

    std::vector<bench::Goal> goals;
    for (int i = 0; i < 2; ++i) {
        const std::string n = g_cases[static_cast<std::size_t>(i)]->name;
        const std::string arg = "/case:" + std::to_string(i);
        goals.push_back(
            {"21. start (open the history, read the items) and select the account "
             "until the list is there, " +
                 n + " vs an empty history",
             "sorvane::BM_StartAndSelect" + arg, "", 1.5});
        goals.push_back(
            {"21. sorvane-check --only-failed with nothing to do, " + n + " vs an empty history",
             "sorvane::BM_OnlyFailedNothingToDo" + arg, "", 1.5});
#ifdef SORVANE_WINDOW_PROGRAM
        goals.push_back({"21. the window program's start and close, " + n + " vs an empty history",
                         "sorvane::BM_WindowProgramStart" + arg, "", 1.5});
#endif
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.PrintGoals(goals);
    for (const auto& c : g_cases)
        bench::PrintGoal("21. " + c->name + " written straight into the database vs one minute",
                         bench::Figure(c->writeSeconds, "s"), bench::Figure(60, "s"),
                         c->writeSeconds / 60, 1.0, true);
    for (const auto& [name, seconds] : g_resultsShown)
        bench::PrintReported("21. start and select the account until the last results are shown, " +
                                 name + " vs an empty history (median)",
                             bench::Figure(1e3 * seconds.first, "ms"),
                             bench::Figure(1e3 * seconds.second, "ms"),
                             seconds.first / seconds.second);
    ReportYearSize(*g_cases[0]);
    for (const auto& [count, runs] : g_console_s) {
        const double console = Median(runs), core = Median(g_core_s[count]),
                     bare = Median(g_bare_s[count]);
        std::printf(
            "check of %d items: sorvane-check %.2f s, core with history %.2f s, core "
            "without %.2f s (medians)\n",
            count, console, core, bare);
        const std::string n = std::to_string(count);
        bench::PrintGoal("21. sorvane-check check of " + n +
                             " items with history vs the core's "
                             "check in process with history",
                         bench::Figure(console, "s", 2), bench::Figure(core, "s", 2),
                         console / core, 1.2, true);
        bench::PrintGoal("21. sorvane-check check of " + n +
                             " items with history vs the core's "
                             "check without history",
                         bench::Figure(console, "s", 2), bench::Figure(bare, "s", 2),
                         console / bare, 1.3, true);
    }
    return 0;
}
