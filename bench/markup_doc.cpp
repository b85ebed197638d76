// SPDX-License-Identifier: GPL-3.0-or-later
// MarkupDoc against pugixml on profile-shaped documents: parsing the same bytes, walking
// every item reading three attributes, one item appended at the end (as the profile store
// does it), and the memory each holds for the parsed document. Goal lines for each follow the
// table; they read the pair benchmarks, which run both sides alternately.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BenchGoals.h"
#include "GoalLine.h"
#include "InTurns.h"
#include "common/CodePageConverter.h"
#include "profile/MarkupDoc.h"

namespace {

using sorvane::MarkupDoc;

// A profile with `items` items under one shopkeeper, in the layout the store writes, with
// GBK titles as downloaded pages give them.
const std::string& Profile(int items) {
    static std::map<int, std::string> cache;
    std::string& text = cache[items];
    if (!text.empty()) return text;
    static const std::string title = sorvane::Utf8ToGbk("全新正品 夏季女装连衣裙 包邮 &amp; 特价");
    text =
        "<?xml version=\"1.0\" encoding=\"gbk\"?>\r\n<data>\r\n"
        "<zhanggui name=\"seller0001\" pass=\"secret\"/>\r\n"
        "<zhanggui name=\"seller0002\" pass=\"secret\">\r\n";
    for (int i = 0; i < items; ++i) {
        const std::string id = std::to_string(10000000 + i * 7);
        text += "<baobei name=\"" + title + " " + std::to_string(i) +
                "\" link=\"http://item.market.test/item.htm?id=" + id + "\" id=\"" + id +
                "\"/>\r\n";
    }
    text += "</zhanggui>\r\n</data>\r\n";
    return text;
}

// pugixml's allocations, counted so the memory it holds for a document can be reported.
std::size_t g_pugiLive = 0;
void* CountingAlloc(size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
    if (block == nullptr) return nullptr;
    *block = size;
    g_pugiLive += size;
    return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
void CountingFree(void* p) {
    if (p == nullptr) return;
    auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
    g_pugiLive -= *block;
    std::free(block);
}
const bool g_counting = [] {
    pugi::set_memory_management_functions(CountingAlloc, CountingFree);
    return true;
}();

// A warm-up, then three runs of each, shown as their mean, median and spread.
void Args(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(5000)->Arg(20000)->MinWarmUpTime(0.2)->Repetitions(3)->DisplayAggregatesOnly(
        true);
}

// The operations compared, each written once for the single benchmarks and the pairs.

std::size_t MarkupParse(const std::string& text) {
    MarkupDoc doc;
    benchmark::DoNotOptimize(doc.SetDoc(text));
    return doc.MemoryBytes();
}

std::size_t PugiParse(const std::string& text) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    return g_pugiLive;
}

// The walk of LoadShopkeeper: find the shopkeeper, then read every item's three attributes.
std::size_t MarkupWalk(MarkupDoc& doc) {
    std::size_t total = 0;
    doc.ResetPos();
    doc.FindElement("data");
    doc.IntoElement();
    while (doc.FindElement("zhanggui")) {
        if (doc.GetAttribute("name") == "seller0002") break;
    }
    doc.IntoElement();
    while (doc.FindElement("baobei")) {
        total += doc.GetAttribute("name").size() + doc.GetAttribute("id").size() +
                 doc.GetAttribute("link").size();
    }
    return total;
}

std::size_t PugiWalk(const pugi::xml_document& doc) {
    std::size_t total = 0;
    const pugi::xml_node data = doc.child("data");
    pugi::xml_node keeper = data.find_child_by_attribute("zhanggui", "name", "seller0002");
    for (pugi::xml_node item = keeper.child("baobei"); item; item = item.next_sibling("baobei")) {
        total += std::string(item.attribute("name").value()).size() +
                 std::string(item.attribute("id").value()).size() +
                 std::string(item.attribute("link").value()).size();
    }
    return total;
}

// AppendItem after its load: the cursor inside the shopkeeper, then AddElement and three
// SetAttribute. Only the edit is timed.
void MarkupPrepareAppend(MarkupDoc& doc, const std::string& text) {
    doc.SetDoc(text);
    doc.FindElement("data");
    doc.IntoElement();
    doc.FindElement("zhanggui");
    doc.FindElement("zhanggui");
    doc.IntoElement();
}
// As the profile store adds an item: the element with its attributes in one edit.
void MarkupAppend(MarkupDoc& doc) {
    doc.AddEmptyElement(
        "baobei",
        {{"name", "new item"}, {"link", "http://item.market.test/item.htm?id=99"}, {"id", "99"}});
}

pugi::xml_node PugiPrepareAppend(pugi::xml_document& doc, const std::string& text) {
    doc.load_buffer(text.data(), text.size());
    return doc.child("data").find_child_by_attribute("zhanggui", "name", "seller0002");
}
void PugiAppend(pugi::xml_node keeper) {
    pugi::xml_node item = keeper.append_child("baobei");
    item.append_attribute("name") = "new item";
    item.append_attribute("link") = "http://item.market.test/item.htm?id=99";
    item.append_attribute("id") = "99";
}

// Single benchmarks: the figures of each side.

void BM_MarkupSetDoc(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    std::size_t held = 0;
    for (auto _ : state) held = MarkupParse(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
    state.counters["held_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_MarkupSetDoc)->Apply(Args);

void BM_PugiLoadBuffer(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    std::size_t held = 0;
    for (auto _ : state) held = PugiParse(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["doc_bytes"] = static_cast<double>(text.size());
    state.counters["held_bytes"] = static_cast<double>(held);
}
BENCHMARK(BM_PugiLoadBuffer)->Apply(Args);

void BM_MarkupWalk(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    MarkupDoc doc(Profile(items));
    for (auto _ : state) benchmark::DoNotOptimize(MarkupWalk(doc));
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_PugiWalk(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const std::string& text = Profile(items);
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size());
    for (auto _ : state) benchmark::DoNotOptimize(PugiWalk(doc));
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_MarkupWalk)->Apply(Args);
BENCHMARK(BM_PugiWalk)->Apply(Args);

void BM_MarkupAppendItem(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        MarkupDoc doc;
        MarkupPrepareAppend(doc, text);
        const auto start = std::chrono::steady_clock::now();
        MarkupAppend(doc);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        benchmark::DoNotOptimize(doc.GetDoc().data());
    }
}

void BM_PugiAppendItem(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document doc;
        const pugi::xml_node keeper = PugiPrepareAppend(doc, text);
        const auto start = std::chrono::steady_clock::now();
        PugiAppend(keeper);
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
}

void AppendArgs(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(5000)->Arg(20000)->UseManualTime()->Iterations(300);
}
BENCHMARK(BM_MarkupAppendItem)->Apply(AppendArgs);
BENCHMARK(BM_PugiAppendItem)->Apply(AppendArgs);

// Pairs: ours and pugixml alternately, one of each per iteration, in the calling thread's CPU
// time; the goals read the ratio of the two sides' 10th percentiles (see BenchGoals.h).
using sorvane::bench::PairTimes;
using sorvane::bench::ThreadCpuNs;

// Three windows of a second each; the goals read the median window, so that one window
// spent beside a busy neighbour does not decide.
void PairArgs(benchmark::internal::Benchmark* b) {
    b->Arg(1000)
        ->Arg(5000)
        ->Arg(20000)
        ->MinWarmUpTime(0.2)
        ->MinTime(1)
        ->Repetitions(3)
        ->DisplayAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

void BM_ParsePair(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    PairTimes times;
    for (auto _ : state) {
        const double a = ThreadCpuNs();
        benchmark::DoNotOptimize(MarkupParse(text));
        const double b = ThreadCpuNs();
        benchmark::DoNotOptimize(PugiParse(text));
        times.Add(b - a, ThreadCpuNs() - b);
    }
    times.Report(state);
}
BENCHMARK(BM_ParsePair)->Apply(PairArgs);

void BM_WalkPair(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    MarkupDoc doc(text);
    pugi::xml_document reference;
    reference.load_buffer(text.data(), text.size());
    PairTimes times;
    for (auto _ : state) {
        const double a = ThreadCpuNs();
        benchmark::DoNotOptimize(MarkupWalk(doc));
        const double b = ThreadCpuNs();
        benchmark::DoNotOptimize(PugiWalk(reference));
        times.Add(b - a, ThreadCpuNs() - b);
    }
    times.Report(state);
}
BENCHMARK(BM_WalkPair)->Apply(PairArgs);

// The append pair's ratio by profile size, for the goal that it stays flat.
std::map<int, double> g_appendRatio;

// Each side appends right after its own load, as a profile save does, and the two take turns
// at going first: neither finds its document in a cache the other has just emptied.
void BM_AppendPair(benchmark::State& state) {
    const std::string& text = Profile(static_cast<int>(state.range(0)));
    PairTimes times;
    sorvane::bench::InTurns turns;
    for (auto _ : state) {
        double ours = 0, reference = 0;
        auto markup = [&] {
            MarkupDoc doc;
            MarkupPrepareAppend(doc, text);
            const double a = ThreadCpuNs();
            MarkupAppend(doc);
            ours = ThreadCpuNs() - a;
            benchmark::DoNotOptimize(doc.GetDoc().data());
        };
        auto pugi = [&] {
            pugi::xml_document doc;
            const pugi::xml_node keeper = PugiPrepareAppend(doc, text);
            const double a = ThreadCpuNs();
            PugiAppend(keeper);
            reference = ThreadCpuNs() - a;
        };
        turns.Run(markup, pugi);
        times.Add(ours, reference);
    }
    times.Report(state);
    g_appendRatio[static_cast<int>(state.range(0))] = state.counters["ratio"];
}
BENCHMARK(BM_AppendPair)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using sorvane::bench::Goal;
    // The goals are set at 20,000 items; the smaller profiles are held to the same bounds and
    // marked as such.
    auto label = [](const std::string& n) {
        return n == "20000" ? std::string(" (goal)") : std::string(" (smaller profile)");
    };
    std::vector<Goal> goals;
    for (const std::string n : {"1000", "5000", "20000"}) {
        goals.push_back(Goal{"3. parse of " + n + " items at or below pugixml" + label(n),
                             "BM_ParsePair/" + n, "", 1.0});
    }
    for (const std::string n : {"1000", "5000", "20000"}) {
        goals.push_back(
            Goal{"3. walk of " + n + " items, three attributes each, within 1.5x" + label(n),
                 "BM_WalkPair/" + n, "", 1.5});
    }
    // Every size is held to the same bound: an append must not cost more as the profile grows.
    for (const std::string n : {"1000", "5000", "20000"}) {
        goals.push_back(Goal{"3. one item added after " + n + " items within 2x pugixml",
                             "BM_AppendPair/" + n, "", 2.0});
    }
    const int status = sorvane::bench::RunWithGoals(argc, argv, goals);
    const double small = g_appendRatio[1000], large = g_appendRatio[20000];
    if (small > 0 && large > 0)
        sorvane::bench::PrintGoal(
            "3. one item added: the ratio to pugixml at 20,000 items vs at 1,000 (flat)",
            "ratio " + sorvane::bench::Figure(large, "x", 2),
            "ratio " + sorvane::bench::Figure(small, "x", 2), large / small, 1.5, true);
    return status;
}
