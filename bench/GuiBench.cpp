// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows add. A check of 500, 2,000 and 20,000 rows in the real main window
// (offscreen, simulator without latency, pause zeroed, no history in either) against the same
// check over a list of plain data (RecordingCheckFront behind a CheckRun), the two taken in
// turns within each iteration, each first in every other one, so both see the same load on
// the machine. Goal: the median of five runs at most 1.2 times the plain list, so the windows
// add no cost that grows with the list. The same for 2,000 and 20,000 rows of an account whose
// history holds ten earlier daily runs, the window's account selected, the plain list writing
// into a copy of the same history. The window's download of 20,000 items within 1.2 times
// `sorvane-check --download` of the same shop (until its check begins). Also: selecting an
// account with 20,000 stored items fills the list within twice the time of
// ProfileStore::LoadShopkeeper alone (both from a file not read before), sorting 20,000 rows
// by title within 1.5 times a QStandardItemModel behind a QSortFilterProxyModel holding the
// same titles, and the peak memory of a 20,000-row window.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BenchCatalog.h"
#include "BenchHistory.h"
#include "ChildPeakRss.h"
#include "GoalLine.h"
#include "InTurns.h"
#include "app/CheckController.h"
#include "app/GbkText.h"
#include "app/ItemModel.h"
#include "app/ItemTable.h"
#include "app/MainWindow.h"
#include "app/ReportList.h"
#include "app/UiHooks.h"
#include "check/CheckRun.h"
#include "check/RecordingCheckFront.h"
#include "common/CodePageConverter.h"
#include "profile/ProfileStore.h"
#include "record/HistoryStore.h"
#include "support/MarketSimProcess.h"

extern char** environ;

namespace sorvane {
namespace {

using namespace std::chrono_literals;

constexpr int kCatalogRows = 20000;
constexpr int kFillRows = 20000;
// The bench shop's seller, in the profile and the catalog.
constexpr const char* kAccount = "bench";
// Earlier daily runs in the history of the checks and the selection that have one.
constexpr int kHistoryRuns = 10;

using bench::ItemId;
using bench::Items;

// Where the checks run: no profile folder, so the window keeps no history either.
test::TempDir* g_dir = nullptr;
// Seconds of every run by row count, for the summary after the table.
std::map<int, std::vector<double>> g_plainSeconds, g_windowSeconds;
std::vector<double> g_loadSeconds, g_fillSeconds;
std::vector<double> g_sortSeconds, g_referenceSortSeconds;
long g_rssWindowKib = 0, g_rssPlainKib = 0;

double Median(std::vector<double> runs) {
    if (runs.empty()) return 0;
    std::sort(runs.begin(), runs.end());
    const std::size_t mid = runs.size() / 2;
    return runs.size() % 2 ? runs[mid] : (runs[mid - 1] + runs[mid]) / 2;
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
bool PlainCheck(const std::vector<ItemRecord>& items, const CheckOptions& options = Options()) {
    auto front = std::make_shared<test::RecordingCheckFront>(false);
    auto run = CheckRun::Create(items, {}, front, options);
    if (!run->Start()) return false;
    run->WaitUntilEnded();
    return front->VerdictOf(static_cast<int>(items.size()) - 1) != Verdict::None;
}

CheckController* Checks(MainWindow& window) { return window.findChild<CheckController*>(); }
ItemModel* Rows(MainWindow& window) { return window.findChild<ItemTable*>()->Items(); }
QPushButton* StartButton(MainWindow& window) {
    return window.findChild<QPushButton*>(QStringLiteral("startCheck"));
}

// Serves the UI thread until the window's check has ended and been joined.
void WaitForWorkers(MainWindow& window) {
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Checks(window)->Running()) loop.quit();
    });
    poll.start();
    loop.exec();
}

// A window shown offscreen whose list holds `items`.
std::unique_ptr<MainWindow> WindowWithRows(const std::vector<ItemRecord>& items) {
    auto window = std::make_unique<MainWindow>(g_dir->path(), g_dir->path());
    Checks(*window)->Options().pause = 0ms;
    window->show();
    Rows(*window)->SetItems(items);
    QCoreApplication::processEvents();
    return window;
}

// Ends an event loop when the window gives its controls back: it has shown every verdict and
// the end of the run. Watched, not polled: a poll would wake the UI thread a thousand times a
// second, which is no cost of the window's.
class RunEndWatcher : public QObject {
public:
    RunEndWatcher(QWidget* startButton, QEventLoop& loop) : m_button(startButton), m_loop(loop) {
        m_button->installEventFilter(this);
    }
    ~RunEndWatcher() override { m_button->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button && event->type() == QEvent::EnabledChange && m_button->isEnabled())
            m_loop.quit();
        return false;
    }

private:
    QWidget* m_button;
    QEventLoop& m_loop;
};

// Seconds from the start of a check in the window until it has shown the run's end; returns
// once its workers are gone.
double TimeWindowCheck(MainWindow& window) {
    QEventLoop loop;
    const RunEndWatcher watcher(StartButton(window), loop);
    const auto t0 = std::chrono::steady_clock::now();
    StartButton(window)->click();
    if (!Checks(window)->Running()) std::abort();
    loop.exec();
    const double seconds = Seconds(t0);
    WaitForWorkers(window);
    return seconds;
}

// The check in the window and over the plain list, in turns.
void BM_Check_WindowsAndPlainList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::vector<ItemRecord> items = Items(rows);
    auto plain = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (!PlainCheck(items)) std::abort();
        g_plainSeconds[rows].push_back(Seconds(t0));
    };
    auto windows = [&](benchmark::State& s) {
        s.PauseTiming();
        auto window = WindowWithRows(items);
        s.ResumeTiming();
        g_windowSeconds[rows].push_back(TimeWindowCheck(*window));
        if (Rows(*window)->Row(rows - 1).verdict == Verdict::None || Checks(*window)->Running())
            std::abort();
    };
    bench::InTurns turns;
    for (auto _ : state) turns.Run(plain, [&] { windows(state); });
    state.counters["plain_s"] = Median(g_plainSeconds[rows]);
    state.counters["windows_s"] = Median(g_windowSeconds[rows]);
    state.counters["ratio"] = Median(g_windowSeconds[rows]) / Median(g_plainSeconds[rows]);
}

// The check with a history of kHistoryRuns earlier runs: the window, its account selected,
// against the core's check over a plain list writing into a copy of the same history.
std::map<int, std::vector<double>> g_historyPlainSeconds, g_historyWindowSeconds;

// A data folder holding the shop's account of `rows` items and its history.
struct ShopWithHistory {
    test::TempDir dir;
    ShopWithHistory(int rows, const std::string& historyFrom) {
        bench::WriteShopProfile(dir.path(), rows);
        std::filesystem::copy_file(historyFrom, dir.path() + "profile/" + HistoryStore::kFileName);
    }
};

void BM_CheckWithHistory_WindowsAndPlainList(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const std::vector<ItemRecord> items = Items(rows);
    test::TempDir source;
    bench::WriteShopProfile(source.path(), rows);
    bench::WriteShopHistory(source.path() + "profile/", kHistoryRuns, rows);
    const std::string history = source.path() + "profile/" + HistoryStore::kFileName;
    const ShopWithHistory windowShop(rows, history), plainShop(rows, history);

    auto plain = [&](benchmark::State& s) {
        s.PauseTiming();
        auto store = std::make_shared<HistoryStore>(plainShop.dir.path() + "profile/");
        if (!store->Open()) std::abort();
        s.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        CheckOptions o = Options();
        o.history = store;
        o.account = kAccount;
        if (!PlainCheck(items, o)) std::abort();
        g_historyPlainSeconds[rows].push_back(Seconds(t0));
    };
    auto windows = [&](benchmark::State& s) {
        s.PauseTiming();
        auto window = std::make_unique<MainWindow>(windowShop.dir.path(), windowShop.dir.path());
        Checks(*window)->Options().pause = 0ms;
        window->show();
        window->findChild<ReportList*>()->selectRow(0);
        QCoreApplication::processEvents();
        if (Rows(*window)->rowCount() != rows) std::abort();
        s.ResumeTiming();
        g_historyWindowSeconds[rows].push_back(TimeWindowCheck(*window));
        if (Rows(*window)->Row(rows - 1).verdict == Verdict::None) std::abort();
    };
    bench::InTurns turns;
    for (auto _ : state) turns.Run([&] { plain(state); }, [&] { windows(state); });
    state.counters["plain_s"] = Median(g_historyPlainSeconds[rows]);
    state.counters["windows_s"] = Median(g_historyWindowSeconds[rows]);
}

// The download of the whole catalog: the window's 下载宝贝 against `sorvane-check --download`
// of the same shop, each into a profile holding the account and no items yet.
std::vector<double> g_downloadWindowSeconds, g_downloadConsoleSeconds;

// Seconds from the console's start until the check after its download begins (its first
// verdict line); the console is then stopped.
double TimeConsoleDownload(const std::string& dataDir) {
    int out[2];
    if (::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const std::string profile = dataDir + "profile";
    const char* argv[] = {SORVANE_CHECK_PROGRAM, "--download",    "--account", kAccount,
                          "--profile-dir",       profile.c_str(), nullptr};
    std::vector<std::string> env{"SORVANE_CHECK_PAUSE_MS=0"};
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string seen;
    double seconds = -1;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, static_cast<std::size_t>(n));
        if (seen.find("[1/") != std::string::npos) {
            seconds = Seconds(t0);
            break;
        }
    }
    ::kill(pid, SIGTERM);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (seconds < 0) {
        std::fprintf(stderr, "sorvane-check --download gave no check line:\n%s\n", seen.c_str());
        std::abort();
    }
    return seconds;
}

double TimeWindowDownload(const std::string& dataDir) {
    MainWindow window(dataDir, dataDir);
    window.show();
    window.findChild<ReportList*>()->selectRow(0);
    QCoreApplication::processEvents();
    auto* download = window.findChild<QPushButton*>(QStringLiteral("download"));
    QEventLoop loop;
    const RunEndWatcher watcher(download, loop);
    const auto t0 = std::chrono::steady_clock::now();
    download->click();
    loop.exec();
    const double seconds = Seconds(t0);
    if (Rows(window)->rowCount() != kCatalogRows) std::abort();
    return seconds;
}

void BM_Download_WindowAndConsole(benchmark::State& state) {
    bench::InTurns turns;
    for (auto _ : state) {
        state.PauseTiming();
        test::TempDir windowDir, consoleDir;
        bench::WriteShopProfile(windowDir.path(), 0);
        bench::WriteShopProfile(consoleDir.path(), 0);
        state.ResumeTiming();
        auto window = [&] {
            g_downloadWindowSeconds.push_back(TimeWindowDownload(windowDir.path()));
        };
        auto console = [&] {
            g_downloadConsoleSeconds.push_back(TimeConsoleDownload(consoleDir.path()));
        };
        turns.Run(window, console);
    }
    state.counters["window_s"] = Median(g_downloadWindowSeconds);
    state.counters["console_s"] = Median(g_downloadConsoleSeconds);
}

// Loading the account alone against selecting it in a fresh window, in turns.
void BM_SelectAccount(benchmark::State& state) {
    test::TempDir dir;
    bench::WriteShopProfile(dir.path(), kFillRows);
    for (auto _ : state) {
        // Both begin with nothing read: the reference parses the file, and so does the
        // window's first read of the account.
        auto t0 = std::chrono::steady_clock::now();
        std::string password;
        std::vector<ItemRecord> loaded;
        if (!ProfileStore(dir.path()).LoadShopkeeper(kAccount, password, loaded)) std::abort();
        g_loadSeconds.push_back(Seconds(t0));

        state.PauseTiming();
        MainWindow window(dir.path(), dir.path());
        window.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        window.findChild<ReportList*>()->selectRow(0);
        QCoreApplication::processEvents();  // laid out and painted
        g_fillSeconds.push_back(Seconds(t0));
        if (Rows(window)->rowCount() != kFillRows) std::abort();
    }
    state.counters["load_ms"] = 1e3 * Median(g_loadSeconds);
    state.counters["select_ms"] = 1e3 * Median(g_fillSeconds);
}

// Titles as a shop has them: Chinese words and numbers, in no order.
std::vector<ItemRecord> SortItems() {
    static const char* const kWords[] = {"连衣裙", "夏季", "新款", "韩版", "修身", "纯棉",
                                         "T恤",    "女装", "短袖", "宽松", "雪纺", "碎花"};
    std::vector<ItemRecord> items;
    unsigned seed = 12345;
    for (int i = 0; i < kFillRows; ++i) {
        std::string title;
        for (int w = 0; w < 4; ++w) {
            seed = seed * 1103515245u + 12345u;
            title += kWords[(seed >> 16) % std::size(kWords)];
        }
        title += " " + std::to_string((seed >> 8) % 100000);
        items.push_back({Utf8ToGbk(title), "", ItemId(i)});
    }
    return items;
}

// Seconds of one sort of `proxy` by column 0 in `order`.
double TimeSort(QSortFilterProxyModel& proxy, Qt::SortOrder order) {
    const auto t0 = std::chrono::steady_clock::now();
    proxy.sort(0, order);
    return Seconds(t0);
}

// The item list's model and proxy against a QStandardItemModel with the same titles behind a
// QSortFilterProxyModel, in turns; each sorts up and then down.
void BM_SortByTitle(benchmark::State& state) {
    const std::vector<ItemRecord> items = SortItems();
    ItemModel model;
    model.SetItems(items);
    ItemFilterProxy ours;
    ours.setSourceModel(&model);
    QStandardItemModel standard(kFillRows, 1);
    for (int row = 0; row < kFillRows; ++row)
        standard.setItem(
            row, 0, new QStandardItem(GbkToQString(items[static_cast<std::size_t>(row)].name)));
    QSortFilterProxyModel reference;
    reference.setSourceModel(&standard);
    auto timeOurs = [&] {
        g_sortSeconds.push_back(TimeSort(ours, Qt::AscendingOrder) +
                                TimeSort(ours, Qt::DescendingOrder));
    };
    auto timeReference = [&] {
        g_referenceSortSeconds.push_back(TimeSort(reference, Qt::AscendingOrder) +
                                         TimeSort(reference, Qt::DescendingOrder));
    };
    bench::InTurns turns;
    for (auto _ : state) turns.Run(timeOurs, timeReference);
    // Both orders agree: the same title heads the list.
    if (ours.index(0, 0).data().toString() != reference.index(0, 0).data().toString()) std::abort();
    state.counters["ours_ms"] = 1e3 * Median(g_sortSeconds);
    state.counters["reference_ms"] = 1e3 * Median(g_referenceSortSeconds);
}

// Peak RSS (KiB) of a child process of this program running one check of `rows` rows in
// `mode` ("window" or "plain"), as the child reads it from /proc.
long ChildPeakRss(const char* mode, int rows) {
    return bench::ChildPeakRssKib(
        {"bench_gui", "--rss-child", mode, std::to_string(rows), g_dir->path()});
}

int RssChild(const char* mode, int rows) {
    const std::vector<ItemRecord> items = Items(rows);
    if (std::strcmp(mode, "window") == 0) {
        auto window = WindowWithRows(items);
        StartButton(*window)->click();
        WaitForWorkers(*window);
        if (Rows(*window)->Row(rows - 1).verdict == Verdict::None) return 1;
    } else if (!PlainCheck(items)) {
        return 1;
    }
    std::printf("%ld\n", bench::OwnPeakRssKib());
    return 0;
}

void BM_PeakRss(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    long window = 0, plain = 0;
    for (auto _ : state) {
        window = ChildPeakRss("window", rows);
        plain = ChildPeakRss("plain", rows);
    }
    state.counters["rss_window_kib"] = static_cast<double>(window);
    state.counters["rss_plain_kib"] = static_cast<double>(plain);
    g_rssWindowKib = window;
    g_rssPlainKib = plain;
}

}  // namespace
}  // namespace sorvane

BENCHMARK(sorvane::BM_Check_WindowsAndPlainList)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_CheckWithHistory_WindowsAndPlainList)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_Download_WindowAndConsole)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(sorvane::BM_SelectAccount)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sorvane::BM_SortByTitle)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(sorvane::BM_PeakRss)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    using namespace sorvane;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    UiHooks::SetMessageHook([](QWidget*, const std::string&) {});
    // The child of BM_PeakRss: the proxy setting comes with the environment.
    if (argc == 5 && std::strcmp(argv[1], "--rss-child") == 0) {
        static test::TempDir dir;
        g_dir = &dir;
        return RssChild(argv[2], std::atoi(argv[3]));
    }

    test::TempDir dir;
    g_dir = &dir;
    test::MarketSimProcess sim(test::CatalogArgs(dir, bench::CatalogJson(kCatalogRows)));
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
        const std::vector<double>& plain = g_plainSeconds[rows];
        std::printf("check of %d rows, windows:", rows);
        for (double s : runs) std::printf(" %.3f", s);
        std::printf(" s\ncheck of %d rows, plain list:", rows);
        for (double s : plain) std::printf(" %.3f", s);
        const double w = Median(runs), p = Median(plain);
        std::printf(
            " s\ncheck of %d rows: windows %.3f s, plain list %.3f s (medians), ratio %.2f\n", rows,
            w, p, w / p);
        bench::PrintGoal("4. check of " + std::to_string(rows) +
                             " rows in the windows vs a plain list (median of 5)",
                         bench::Figure(w, "s", 3), bench::Figure(p, "s", 3), w / p, 1.2, true);
    }
    for (const auto& [rows, runs] : g_historyWindowSeconds) {
        const double w = Median(runs), p = Median(g_historyPlainSeconds[rows]);
        std::printf(
            "check of %d rows with %d runs of history: windows %.3f s, plain list %.3f s "
            "(medians), ratio %.2f\n",
            rows, kHistoryRuns, w, p, w / p);
        bench::PrintGoal("21. check of " + std::to_string(rows) +
                             " rows with history in the windows vs a plain list with the same "
                             "history (median of 5)",
                         bench::Figure(w, "s", 3), bench::Figure(p, "s", 3), w / p, 1.2, true);
    }
    if (!g_downloadWindowSeconds.empty()) {
        const double w = Median(g_downloadWindowSeconds), c = Median(g_downloadConsoleSeconds);
        std::printf("download of %d items: window", kCatalogRows);
        for (double x : g_downloadWindowSeconds) std::printf(" %.2f", x);
        std::printf(" s; sorvane-check --download");
        for (double x : g_downloadConsoleSeconds) std::printf(" %.2f", x);
        std::printf(" s\n");
        bench::PrintGoal(
            "21. download of 20,000 items in the window vs sorvane-check --download "
            "(median of 5)",
            bench::Figure(w, "s", 2), bench::Figure(c, "s", 2), w / c, 1.2, true);
    }
    if (!g_loadSeconds.empty()) {
        const double select = Median(g_fillSeconds), load = Median(g_loadSeconds);
        std::printf("select an account of %d items:", kFillRows);
        for (double s : g_fillSeconds) std::printf(" %.1f", 1e3 * s);
        std::printf(" ms; LoadShopkeeper alone:");
        for (double s : g_loadSeconds) std::printf(" %.1f", 1e3 * s);
        std::printf(" ms\n");
        bench::PrintGoal(
            "4. selecting an account of 20,000 items fills the list vs LoadShopkeeper (median of "
            "5)",
            bench::Figure(1e3 * select, "ms"), bench::Figure(1e3 * load, "ms"), select / load, 2.0,
            true);
    }
    if (!g_sortSeconds.empty()) {
        const double ours = Median(g_sortSeconds), reference = Median(g_referenceSortSeconds);
        bench::PrintGoal(
            "4. sorting 20,000 rows by title (up and down) vs QStandardItemModel + "
            "QSortFilterProxyModel (median of 5)",
            bench::Figure(1e3 * ours, "ms"), bench::Figure(1e3 * reference, "ms"), ours / reference,
            1.5, true);
    }
    if (g_rssWindowKib > 0 && g_rssPlainKib > 0)
        bench::PrintReported("4. peak memory of a 20,000-row check in the windows (reported)",
                             bench::Figure(g_rssWindowKib / 1024.0, "MiB"),
                             bench::Figure(g_rssPlainKib / 1024.0, "MiB (plain list)"),
                             static_cast<double>(g_rssWindowKib) / g_rssPlainKib);
    return 0;
}
