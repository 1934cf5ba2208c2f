// Runs the benchmarks, then prints each registered ratio with its goal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "BenchRatios.h"

namespace {

// Prints as usual and remembers each benchmark's real time per iteration.
class TRecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      TimesNs[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                      benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                      benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }
  std::map<std::string, double> TimesNs;
};

int PrintRatios(const std::map<std::string, double>& times) {
  int missed = 0;
  std::printf("\n%-58s %12s %12s %8s %8s\n", "ratio", "numerator", "denominator", "ratio", "goal");
  for (const auto& goal : qx::bench::RatioGoals()) {
    const auto numerator = times.find(goal.Numerator);
    const auto denominator = times.find(goal.Denominator);
    if (numerator == times.end() || denominator == times.end()) continue;
    const double ratio = numerator->second / denominator->second;
    const bool met = ratio <= goal.MaxRatio;
    missed += met ? 0 : 1;
    std::printf("%-58s %10.3fms %10.3fms %8.3f %s%7.3f\n", goal.Label.c_str(), numerator->second / 1e6,
                denominator->second / 1e6, ratio, met ? "<=" : "> ", goal.MaxRatio);
  }
  std::printf("%s\n", missed == 0 ? "all measured ratios meet their goals" : "some ratios miss their goals");
  return missed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return PrintRatios(reporter.TimesNs);
}
