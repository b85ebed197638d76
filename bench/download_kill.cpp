// SPDX-License-Identifier: GPL-3.0-or-later
// What a download beside a big account costs when it ends and when it is killed: a seller of
// 2,000 items (100 list pages, 20 ms each) downloads into a profile that also holds an
// account of 100,000 items (about 13 MB), and, as the same run's reference, into a profile
// without it. Goals: the download ends (its items on file) within a second of its last page,
// and a download killed mid-way loses, once the next start has merged what it left, no more
// items than it read in its last second.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GoalLine.h"
#include "download/DownloadWorker.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"
#include "support/PipeDownloadFront.h"

namespace sorvane::bench {
namespace {

using Clock = std::chrono::steady_clock;
using test::MarketSimProcess;
using test::TempDir;

constexpr int kItems = 2000;
constexpr int kOtherItems = 100000;
const char* const kSeller = "seller2000";

struct Sim {
    TempDir dir;
    std::unique_ptr<MarketSimProcess> process;
};

Sim& TheSim() {
    static Sim sim;
    if (sim.process) return sim;
    nlohmann::json items = nlohmann::json::array();
    for (int i = 0; i < kItems; ++i)
        items.push_back({{"id", std::to_string(700000000 + i)},
                         {"title", "新款纯棉短袖T恤男士夏季圆领 " + std::to_string(i)}});
    const nlohmann::json catalog{
        {"list_page_size", 20},
        {"sellers", {{{"name", kSeller}, {"password", "secret"}, {"items", items}}}},
        {"faults", {{{"path", "/auction/goods/goods_on_sale.htm"}, {"latency_ms", 20}}}}};
    sim.process = std::make_unique<MarketSimProcess>(test::CatalogArgs(sim.dir, catalog.dump()));
    if (sim.process->ok()) sim.process->UseAsProxy();
    return sim;
}

// A profile holding the seller (with one old item) and, with `big`, the other account.
void WriteProfile(const std::string& dir, bool big) {
    std::filesystem::create_directories(dir + "profile");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n";
    if (big) {
        xml += "<zhanggui name=\"bulk\" pass=\"secret\">\n";
        for (int i = 0; i < kOtherItems; ++i) {
            const std::string id = std::to_string(900000000 + i);
            xml += "<baobei name=\"新款纯棉短袖T恤男士夏季圆领 " + std::to_string(i) +
                   "\" link=\"http://item.market.test/item.htm?id=" + id + "\" id=\"" + id +
                   "\"/>\n";
        }
        xml += "</zhanggui>\n";
    }
    xml += std::string("<zhanggui name=\"") + kSeller + "\" pass=\"secret\">\n" +
           "<baobei name=\"old\" link=\"http://item.market.test/item.htm?id=1\" id=\"1\"/>\n" +
           "</zhanggui>\n</data>\n";
    test::WriteFile(dir + "profile/baobei.data", xml);
}

DownloadOptions Options(const std::string& dir) {
    DownloadOptions options;
    options.dataDir = dir;
    return options;
}

// Tells when the last item came and when the download ended.
class TimingFront : public DownloadFront {
public:
    void Status(const std::string&) override {}
    void PageBegun(int, int) override {}
    void ItemRead(const ItemRecord&) override {
        lastItem = Clock::now();
        ++items;
    }
    void Message(const std::string&) override {}
    void DownloadEnded(const DownloadSummary&) override { ended = Clock::now(); }
    Clock::time_point lastItem, ended;
    int items = 0;
};

// Milliseconds from the last page's items to the end (the items on file), or -1.
double EndAfterLastPage(bool big) {
    TempDir dir;
    WriteProfile(dir.path(), big);
    TimingFront front;
    std::atomic<bool> downloading{true};
    RunDownload(kSeller, "secret", front, downloading, Options(dir.path()));
    if (front.items != kItems) return -1;
    return std::chrono::duration<double, std::milli>(front.ended - front.lastItem).count();
}

struct KillFigures {
    int lost = 0;        // items read before the kill that the profile lacks after the next start
    int lastSecond = 0;  // items read in the second before the kill
    bool ok = false;
};

// Kills a download `after` its first item, starts again as the program does, and counts.
KillFigures KillOnce(bool big, std::chrono::milliseconds after) {
    KillFigures figures;
    TempDir dir;
    WriteProfile(dir.path(), big);
    int fds[2];
    if (pipe(fds) != 0) return figures;
    const pid_t pid = fork();
    if (pid < 0) return figures;
    if (pid == 0) {
        close(fds[0]);
        test::PipeDownloadFront front(fds[1]);
        std::atomic<bool> downloading{true};
        RunDownload(kSeller, "secret", front, downloading, Options(dir.path()));
        _exit(0);
    }
    close(fds[1]);
    std::vector<std::pair<std::string, Clock::time_point>> read;
    std::string pending;
    std::optional<Clock::time_point> killAt;
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < limit && (!killAt || Clock::now() < *killAt)) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 2) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        const auto now = Clock::now();
        if (!killAt) killAt = now + after;
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            read.push_back({pending.substr(0, nl), now});
            pending.erase(0, nl + 1);
        }
    }
    kill(pid, SIGKILL);
    const Clock::time_point killed = Clock::now();
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    if (!WIFSIGNALED(status)) return figures;  // ended before the kill: no figure

    ProfileStore store(dir.path());
    store.RemoveStaleTemps();  // the next start
    std::string password;
    std::vector<ItemRecord> items;
    store.LoadShopkeeper(kSeller, password, items);
    std::set<std::string> stored;
    for (const ItemRecord& item : items) stored.insert(item.id);
    for (const auto& [id, when] : read) {
        if (stored.count(id) == 0) ++figures.lost;
        if (when >= killed - std::chrono::seconds(1)) ++figures.lastSecond;
    }
    figures.ok = stored.count("1") == 1;  // the old item is never lost either
    return figures;
}

std::function<void()>& Goals() {
    static std::function<void()> goals;
    return goals;
}

void BM_DownloadBesideABigAccount(benchmark::State& state) {
    if (!TheSim().process->ok()) {
        state.SkipWithError("market-sim did not start (is MARKET_SIM set?)");
        return;
    }
    double endBig = 0, endSmall = 0;
    int lostBig = 0, lostSmall = 0;
    int lastSecondBig = kItems;
    bool whole = true;
    for (auto _ : state) {
        endSmall = EndAfterLastPage(false);
        endBig = EndAfterLastPage(true);
        for (const int ms : {700, 1300, 1900}) {
            const KillFigures small = KillOnce(false, std::chrono::milliseconds(ms));
            const KillFigures big = KillOnce(true, std::chrono::milliseconds(ms));
            whole = whole && small.ok && big.ok;
            lostSmall = std::max(lostSmall, small.lost);
            lostBig = std::max(lostBig, big.lost);
            lastSecondBig = std::min(lastSecondBig, big.lastSecond);
        }
    }
    state.counters["end_ms_big"] = endBig;
    state.counters["end_ms_small"] = endSmall;
    state.counters["lost_big"] = lostBig;
    state.counters["lost_small"] = lostSmall;
    state.counters["last_second_big"] = lastSecondBig;
    if (endBig < 0 || endSmall < 0 || !whole) state.SkipWithError("a download went wrong");
    Goals() = [=] {
        PrintGoal("3. download beside a 100,000-item account: end after its last page (limit 1 s)",
                  Figure(endBig, "ms", 0), Figure(endSmall, "ms without it", 0), endBig / 1000.0,
                  1.0, true);
        PrintGoal(
            "3. download beside a 100,000-item account, killed: items lost vs items read in its "
            "last second",
            Figure(lostBig, "items", 0),
            Figure(lastSecondBig, "items", 0) + " (" + Figure(lostSmall, "lost without it)", 0),
            lastSecondBig > 0 ? static_cast<double>(lostBig) / lastSecondBig : lostBig, 1.0, true);
    };
}
BENCHMARK(BM_DownloadBesideABigAccount)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace sorvane::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (sorvane::bench::Goals()) sorvane::bench::Goals()();
    return 0;
}
