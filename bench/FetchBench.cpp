// SPDX-License-Identifier: GPL-3.0-or-later
// Fetching against the simulated marketplace, each figure beside its reference measured in
// the same iterations (taken in turns, so both see the same load on the machine):
//   - GetPage of a 200 KB page against the floor: bare libcurl GETs of the same page, made the
//     way ours is (HTTP/1.0, a connection per request, through the same proxy) and only
//     collecting the bytes, once on a fresh handle and once on a handle kept from the last
//     round; the faster of the two is the floor. The three take turns in a rotating order
//     over many rounds, and each side's 10th percentile is compared (goal: at most 1.2 times
//     the floor);
//   - IsItemMissing for an item first listed on page 3 against bare GETs of the same three
//     search pages.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchGoals.h"
#include "GoalLine.h"
#include "check/SearchScanner.h"
#include "common/CodePageConverter.h"
#include "net/PageFetcher.h"
#include "support/MarketSimProcess.h"

namespace sorvane {
namespace {

const char* const kBigPage = "http://item.market.test/big.htm";
const char* const kSearchWord = "连衣裙";
const char* const kPage3Id = "900000000083";

test::TempDir* g_dir = nullptr;
// Seconds of our GetPage and of the bare GET over every iteration, for the goal line.
double g_oursGetPage = 0, g_bareGetPage = 0;

std::string CatalogJson() {
    std::string filler;
    for (int i = 1; i <= 85; ++i) {
        if (!filler.empty()) filler += ",";
        filler += R"({"id": ")" + std::to_string(900000000000 + i) + R"(", "title": "连衣裙 款式)" +
                  std::to_string(i) + R"("})";
    }
    return R"({"filler": [)" + filler + R"(],
      "faults": [{"host": "item.market.test", "path": "/big.htm", "body": "大页面", "body_megabytes": 0.2}]})";
}

std::size_t Collect(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One bare GET on `h`: the same HTTP version and the same use of connections as ours (one
// per request), the bytes appended to a string.
bool BareGetOn(CURL* h, const std::string& url, std::string& body) {
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, long{CURL_HTTP_VERSION_1_0});
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
    return curl_easy_perform(h) == CURLE_OK;
}

// The same on a fresh handle.
bool BareGet(const std::string& url, std::string& body) {
    CURL* h = curl_easy_init();
    if (h == nullptr) return false;
    const bool ok = BareGetOn(h, url, body);
    curl_easy_cleanup(h);
    return ok;
}

double Since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Report(benchmark::State& state, double ours, double bare, std::size_t bytes) {
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["bare_ms"] = bare / n * 1e3;
    state.counters["ours_of_bare"] = ours / bare;
    if (bytes > 0) state.counters["page_bytes"] = static_cast<double>(bytes);
}

void BM_GetPage200KB(benchmark::State& state) {
    CURL* kept = curl_easy_init();
    if (kept == nullptr) std::abort();
    bench::PairTimes pair;
    std::size_t bytes = 0;
    int round = 0;
    for (auto _ : state) {
        double took[3] = {};
        for (int k = 0; k < 3; ++k) {
            const int which = (round + k) % 3;
            const auto t0 = std::chrono::steady_clock::now();
            std::string body;
            if (which == 0) {
                PageFetcher fetcher;
                if (!fetcher.GetPage(kBigPage, body)) std::abort();
            } else if (which == 1) {
                if (!BareGet(kBigPage, body)) std::abort();
                bytes = body.size();
            } else if (!BareGetOn(kept, kBigPage, body)) {
                std::abort();
            }
            took[which] = Since(t0);
            benchmark::DoNotOptimize(body.data());
        }
        ++round;
        const double floor = std::min(took[1], took[2]);
        pair.Add(took[0] * 1e9, floor * 1e9);
        g_oursGetPage += took[0];
        g_bareGetPage += floor;
    }
    curl_easy_cleanup(kept);
    pair.Report(state);
    state.counters["page_bytes"] = static_cast<double>(bytes);
}

void BM_IsItemMissingPage3(benchmark::State& state) {
    const std::string name = Utf8ToGbk(kSearchWord);
    const std::vector<std::string> pages = {SearchScanner::PageUrl(name, 0),
                                            SearchScanner::PageUrl(name, 40),
                                            SearchScanner::PageUrl(name, 80)};
    double ours = 0, bare = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (const std::string& url : pages) {
            std::string raw;
            if (!BareGet(url, raw)) std::abort();
        }
        bare += Since(t0);

        t0 = std::chrono::steady_clock::now();
        if (SearchScanner(g_dir->path()).Scan(name, kPage3Id).outcome != SearchOutcome::Listed)
            std::abort();
        ours += Since(t0);
    }
    Report(state, ours, bare, 0);
}

BENCHMARK(BM_GetPage200KB)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IsItemMissingPage3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sorvane

int main(int argc, char** argv) {
    sorvane::test::TempDir dir;
    sorvane::g_dir = &dir;
    sorvane::test::MarketSimProcess sim(sorvane::test::CatalogArgs(dir, sorvane::CatalogJson()));
    if (!sim.ok()) return 1;
    sim.UseAsProxy();
    // The fetcher sets libcurl up for the process; do it before the bare GETs run.
    sorvane::PageFetcher warmUp;
    std::string body;
    if (!warmUp.GetPage(sorvane::kBigPage, body)) return 1;
    using namespace sorvane;
    const std::vector<bench::Goal> goals = {
        {"5. GetPage of a 200 KB page vs the floor: the faster bare libcurl GET, same HTTP "
         "version and connections, in turns",
         "BM_GetPage200KB", "", 1.2},
    };
    const int status = bench::RunWithGoals(argc, argv, goals);
    if (g_bareGetPage > 0)
        std::printf("GetPage: %.1f ms in all, bare floor %.1f ms in all\n", 1e3 * g_oursGetPage,
                    1e3 * g_bareGetPage);
    return status;
}
