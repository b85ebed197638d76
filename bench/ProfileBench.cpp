// SPDX-License-Identifier: GPL-3.0-or-later
// One AppendItem (load, add, save) on profiles of N items, against the floor of the same
// work with no parsing: read the file, write it to a temporary file, fsync, rename. The
// floor is measured with and without the fsync, since the disk decides what that costs.
// Also Load of the same profile as UTF-8 and as GBK-declared text. Goal: AppendItem at 5,000
// items at most 3 times the floor with fsync.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "GoalLine.h"
#include "common/CodePageConverter.h"
#include "profile/MarkupDoc.h"
#include "profile/ProfileStore.h"
#include "support/MarketSimProcess.h"

using namespace sorvane;

namespace {

// The profile's bytes: one account with `items` items whose titles are Chinese.
std::string ProfileBytes(int items, bool gbkDeclared) {
    static const std::string title = Utf8ToGbk("新款韩版修身长袖连衣裙 秋冬加厚打底裙");
    std::string text = std::string(R"(<?xml version="1.0" encoding=")") +
                       (gbkDeclared ? "gbk" : "UTF-8") + "\"?>\n<data>\r\n" +
                       "<zhanggui name=\"shop01\" pass=\"secret\">\r\n";
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(10000000000 + i);
        text += "<baobei name=\"" + title + " " + std::to_string(i) +
                "\" link=\"http://item.market.test/item.htm?id=" + id + "\" id=\"" + id +
                "\"/>\r\n";
    }
    text += "</zhanggui>\r\n</data>\n";
    return gbkDeclared ? text : GbkToUtf8(text);
}

// Mean seconds of one iteration, by benchmark and item count, for the goal line.
struct Mean {
    double seconds = 0;
    int runs = 0;
    void Add(std::chrono::steady_clock::time_point since) {
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        ++runs;
    }
    double Ms() const { return runs > 0 ? 1e3 * seconds / runs : 0; }
};
std::map<int, Mean> g_append, g_floorSynced;

class Profile {
public:
    Profile(int items, bool gbkDeclared) : bytes_(ProfileBytes(items, gbkDeclared)) {
        ::mkdir((dir_.path() + "profile").c_str(), 0700);
        Restore();
    }
    void Restore() const { test::WriteFile(store_.ProfilePath(), bytes_); }
    const std::string& path() const { return path_; }
    ProfileStore& store() { return store_; }
    std::size_t size() const { return bytes_.size(); }

private:
    test::TempDir dir_;
    std::string bytes_;
    ProfileStore store_{dir_.path()};
    std::string path_ = store_.ProfilePath();
};

void BM_AppendItem(benchmark::State& state) {
    Profile profile(static_cast<int>(state.range(0)), false);
    const ItemRecord item{Utf8ToGbk("新款"), "http://item.market.test/item.htm?id=1", "1"};
    for (auto _ : state) {
        state.PauseTiming();
        profile.Restore();  // keep N items
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        if (profile.store().AppendItem("shop01", item) != StoreResult::Ok) {
            state.SkipWithError("AppendItem failed");
        }
        g_append[static_cast<int>(state.range(0))].Add(t0);
    }
    state.counters["bytes"] = static_cast<double>(profile.size());
}

// Read the file, write it beside itself, optionally fsync, rename.
void BM_Floor(benchmark::State& state) {
    Profile profile(static_cast<int>(state.range(0)), false);
    const bool sync = state.range(1) != 0;
    const std::string& path = profile.path();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::FILE* in = std::fopen(path.c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        std::string bytes(static_cast<std::size_t>(std::ftell(in)), '\0');
        std::fseek(in, 0, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
        std::string temp = path + ".tmp-XXXXXX";
        const int fd = ::mkstemp(temp.data());
        std::FILE* out = ::fdopen(fd, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fflush(out);
        if (sync) ::fsync(fd);
        std::fclose(out);
        ::rename(temp.c_str(), path.c_str());
        if (sync) g_floorSynced[static_cast<int>(state.range(0))].Add(t0);
    }
    state.counters["bytes"] = static_cast<double>(profile.size());
}

void BM_Load(benchmark::State& state) {
    const bool gbk = state.range(1) != 0;
    Profile profile(static_cast<int>(state.range(0)), gbk);
    for (auto _ : state) {
        MarkupDoc doc;
        if (!doc.Load(profile.path())) state.SkipWithError("Load failed");
        benchmark::DoNotOptimize(doc.GetDoc().data());
    }
    state.counters["bytes"] = static_cast<double>(profile.size());
}

}  // namespace

BENCHMARK(BM_AppendItem)
    ->ArgName("items")
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor)
    ->ArgNames({"items", "fsync"})
    ->ArgsProduct({{100, 1000, 5000}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load)
    ->ArgNames({"items", "gbk"})
    ->ArgsProduct({{100, 1000, 5000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double append = g_append[5000].Ms();
    const double floor = g_floorSynced[5000].Ms();
    if (append > 0 && floor > 0)
        sorvane::bench::PrintGoal(
            "5. AppendItem at 5,000 items vs the file floor (read, write, fsync, rename)",
            sorvane::bench::Figure(append, "ms", 2), sorvane::bench::Figure(floor, "ms", 2),
            append / floor, 3.0, true);
    return 0;
}
