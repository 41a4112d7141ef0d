#pragma once
// Runs the registered benchmarks, keeps each one's time per iteration, and prints the ratios asked for
// after the usual table. Benchmarks never fail a build; they only print.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench_support {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (auto& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    double time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> times_;
};

// ratios: {label, numerator benchmark, denominator benchmark, goal (<= ; 0 for none), baseline}; with a
// baseline benchmark the ratio is of the growths over it: (numerator - baseline) / (denominator - baseline).
struct Ratio {
    Ratio(std::string label, std::string numerator, std::string denominator, double goal = 0, std::string baseline = {})
        : label(std::move(label)), numerator(std::move(numerator)), denominator(std::move(denominator)), goal(goal),
          baseline(std::move(baseline)) {}
    std::string label, numerator, denominator;
    double goal = 0;
    std::string baseline;
};

inline int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (auto& r : ratios) {
        double n = reporter.time(r.numerator), d = reporter.time(r.denominator);
        if (!r.baseline.empty()) {
            const double b = reporter.time(r.baseline);
            if (b <= 0) continue;
            n -= b;
            d -= b;
        }
        if (n <= 0 || d <= 0) continue;
        std::printf("%-60s ratio %.3f", r.label.c_str(), n / d);
        if (r.goal > 0) std::printf("  (goal <= %.2f: %s)", r.goal, n / d <= r.goal ? "met" : "NOT met");
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench_support
