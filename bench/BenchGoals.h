// Goal lines for a benchmark binary: each goal compares one benchmark with its reference
// measured in the same run and says whether the ratio holds. The console output stays as
// Google Benchmark prints it; the goal lines follow it.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace sorvane::bench {

// Which clock a goal reads: CPU time for ordinary benchmarks (the machine is shared, and a
// thread waiting for a core is not our cost), real time for those that time themselves.
enum class GoalClock { Cpu, Manual };

struct Goal {
    std::string what;       // the figure, in words
    std::string measured;   // benchmark run name, e.g. "BM_MarkupWalk/20000"
    std::string reference;  // the reference's run name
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
            const double cpu = run.GetAdjustedCPUTime() * Scale(run.time_unit);
            const double real = run.GetAdjustedRealTime() * Scale(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                // With repetitions the median stands for the benchmark.
                if (run.aggregate_name != "median") continue;
                m_cpu[name] = cpu;
                m_real[name] = real;
                m_fromMedian[name] = true;
            } else if (!m_fromMedian[name]) {
                m_cpu[name] = cpu;
                m_real[name] = real;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints one line per goal; returns false when a goal that was measured does not hold.
    bool PrintGoals(const std::vector<Goal>& goals) const {
        bool allHold = true;
        for (const Goal& goal : goals) {
            const auto& times = goal.clock == GoalClock::Cpu ? m_cpu : m_real;
            const auto m = times.find(goal.measured);
            const auto r = times.find(goal.reference);
            if (m == times.end() || r == times.end() || m->second <= 0 || r->second <= 0) {
                std::printf("GOAL %s: not measured in this run (%s against %s)\n",
                            goal.what.c_str(), goal.measured.c_str(), goal.reference.c_str());
                continue;
            }
            bool holds;
            if (goal.minSpeedup > 0) {
                const double speedup = r->second / m->second;
                holds = speedup >= goal.minSpeedup;
                std::printf(
                    "GOAL %s: %s %s against %s %s = %.1fx faster (need at least %.0fx): %s\n",
                    goal.what.c_str(), goal.measured.c_str(), Human(m->second).c_str(),
                    goal.reference.c_str(), Human(r->second).c_str(), speedup, goal.minSpeedup,
                    holds ? "HOLDS" : "FAILS");
            } else {
                const double ratio = m->second / r->second;
                holds = ratio <= goal.maxRatio;
                std::printf("GOAL %s: %s %s against %s %s = %.2fx (need at most %.2fx): %s\n",
                            goal.what.c_str(), goal.measured.c_str(), Human(m->second).c_str(),
                            goal.reference.c_str(), Human(r->second).c_str(), ratio, goal.maxRatio,
                            holds ? "HOLDS" : "FAILS");
            }
            allHold = allHold && holds;
        }
        return allHold;
    }

private:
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

    std::map<std::string, double> m_cpu;   // nanoseconds per iteration
    std::map<std::string, double> m_real;  // nanoseconds per iteration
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
