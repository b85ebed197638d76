// SPDX-License-Identifier: GPL-3.0-or-later
// Goal lines for a benchmark binary: each goal compares a figure with its reference measured in
// the same run and says whether the ratio holds. The console output stays as Google Benchmark
// prints it; the goal lines follow it.
//
// A goal reads either two benchmarks (their medians when they repeat), or one pair benchmark
// that runs ours and the reference alternately, one of each per iteration, so that the load
// that comes and goes on a shared machine weighs on both sides alike. A pair reports, through
// PairTimes, each side's 10th percentile over its iterations (the cost with the least
// interference from other processes, without trusting a single lucky run) and their ratio,
// which the goal reads; the median of the per-iteration ratios is reported beside it.
#pragma once

#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sorvane::bench {

// Nanoseconds of CPU time of the calling thread: time spent waiting for a core is not ours.
inline double ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Times of ours and of the reference, one of each per iteration of a pair benchmark.
class PairTimes {
public:
    void Add(double oursNs, double referenceNs) {
        if (oursNs <= 0 || referenceNs <= 0) return;
        m_ours.push_back(oursNs);
        m_reference.push_back(referenceNs);
        m_ratios.push_back(oursNs / referenceNs);
    }
    // Counters "ours_ns" and "reference_ns" (10th percentiles), "ratio" (theirs), and
    // "median_ratio" (of the per-iteration ratios).
    void Report(benchmark::State& state) {
        const double ours = Percentile(m_ours, 10);
        const double reference = Percentile(m_reference, 10);
        state.counters["ours_ns"] = ours;
        state.counters["reference_ns"] = reference;
        state.counters["ratio"] = reference > 0 ? ours / reference : 0;
        state.counters["median_ratio"] = Percentile(m_ratios, 50);
    }

private:
    static double Percentile(std::vector<double> v, std::size_t percent) {
        if (v.empty()) return 0;
        const auto k = static_cast<std::ptrdiff_t>(v.size() * percent / 100);
        std::nth_element(v.begin(), v.begin() + k, v.end());
        return v[static_cast<std::size_t>(k)];
    }
    std::vector<double> m_ours;
    std::vector<double> m_reference;
    std::vector<double> m_ratios;
};

// Which clock a two-benchmark goal reads: CPU time for ordinary benchmarks, real time for
// those that time themselves.
enum class GoalClock { Cpu, Manual };

struct Goal {
    std::string what;       // the figure, in words
    std::string measured;   // benchmark run name, e.g. "BM_MarkupWalk/20000", or a pair's
    std::string reference;  // the reference's run name; empty for a pair benchmark
    // measured / reference must stay at or below maxRatio (a slowdown allowed against the
    // reference), or reference / measured at or above minSpeedup when that is set.
    double maxRatio = 0;
    double minSpeedup = 0;
    GoalClock clock = GoalClock::Cpu;
};

class GoalReporter : public benchmark::ConsoleReporter {
public:
    GoalReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Function and arguments only: a goal names "BM_X/20000", whatever else is set.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Figures figures;
            figures.cpu = run.GetAdjustedCPUTime() * Scale(run.time_unit);
            figures.real = run.GetAdjustedRealTime() * Scale(run.time_unit);
            for (const auto& [key, counter] : run.counters) figures.counters[key] = counter.value;
            if (run.run_type == Run::RT_Aggregate) {
                // With repetitions the median stands for the benchmark.
                if (run.aggregate_name != "median") continue;
                m_figures[name] = figures;
                m_fromMedian[name] = true;
            } else if (!m_fromMedian[name]) {
                m_figures[name] = figures;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one line per goal; returns false when a goal that was measured does not hold.
    bool PrintGoals(const std::vector<Goal>& goals) const {
        bool allHold = true;
        for (const Goal& goal : goals) {
            double ours = 0;
            double reference = 0;
            double ratio = 0;
            std::string oursName = goal.measured;
            std::string referenceName = goal.reference;
            std::string pairNote;
            const auto m = m_figures.find(goal.measured);
            if (goal.reference.empty()) {
                double medianRatio = 0;
                if (m != m_figures.end()) {
                    ours = Counter(m->second, "ours_ns");
                    reference = Counter(m->second, "reference_ns");
                    ratio = Counter(m->second, "ratio");
                    medianRatio = Counter(m->second, "median_ratio");
                }
                char median[64];
                std::snprintf(median, sizeof median, ", median ratio %.2fx)", medianRatio);
                oursName = "ours";
                referenceName = "reference";
                pairNote = " (alternating in " + goal.measured + median;
            } else {
                const auto r = m_figures.find(goal.reference);
                if (m != m_figures.end() && r != m_figures.end()) {
                    const bool cpu = goal.clock == GoalClock::Cpu;
                    ours = cpu ? m->second.cpu : m->second.real;
                    reference = cpu ? r->second.cpu : r->second.real;
                    if (reference > 0) ratio = ours / reference;
                }
            }
            // One row of the table scripts/bench gathers:
            //   GOAL|<goal>|<figure>|<reference>|<ratio>|<limit>|<holds>
            if (ours <= 0 || reference <= 0 || ratio <= 0) {
                std::printf("GOAL|%s|not measured in this run (%s)|-|-|-|not measured\n",
                            goal.what.c_str(), goal.measured.c_str());
                continue;
            }
            const std::string figure = oursName + " " + Human(ours);
            const std::string against = referenceName + " " + Human(reference) + pairNote;
            bool holds;
            if (goal.minSpeedup > 0) {
                const double speedup = 1 / ratio;
                holds = speedup >= goal.minSpeedup;
                std::printf("GOAL|%s|%s|%s|%.1fx faster|>= %.0fx faster|%s\n", goal.what.c_str(),
                            figure.c_str(), against.c_str(), speedup, goal.minSpeedup,
                            holds ? "yes" : "NO");
            } else {
                holds = ratio <= goal.maxRatio;
                std::printf("GOAL|%s|%s|%s|%.2f|<= %.2f|%s\n", goal.what.c_str(), figure.c_str(),
                            against.c_str(), ratio, goal.maxRatio, holds ? "yes" : "NO");
            }
            allHold = allHold && holds;
        }
        return allHold;
    }

private:
    struct Figures {
        double cpu = 0;   // nanoseconds per iteration
        double real = 0;  // nanoseconds per iteration
        std::map<std::string, double> counters;
    };

    static double Counter(const Figures& figures, const std::string& key) {
        const auto it = figures.counters.find(key);
        return it == figures.counters.end() ? 0 : it->second;
    }
    static double Scale(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            default:
                return 1;
        }
    }
    static std::string Human(double ns) {
        char buffer[32];
        if (ns >= 1e6) {
            std::snprintf(buffer, sizeof buffer, "%.3f ms", ns / 1e6);
        } else if (ns >= 1e3) {
            std::snprintf(buffer, sizeof buffer, "%.2f us", ns / 1e3);
        } else {
            std::snprintf(buffer, sizeof buffer, "%.0f ns", ns);
        }
        return buffer;
    }

    std::map<std::string, Figures> m_figures;
    std::map<std::string, bool> m_fromMedian;
};

// Runs the benchmarks selected on the command line, then prints the goal lines.
inline int RunWithGoals(int argc, char** argv, const std::vector<Goal>& goals) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    reporter.PrintGoals(goals);
    return 0;
}

}  // namespace sorvane::bench
