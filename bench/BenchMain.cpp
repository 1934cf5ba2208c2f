// Runs the benchmarks, then prints each registered ratio with its goal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "BenchRatios.h"

namespace {

// Prints as usual and remembers each benchmark's real time per iteration:
// with repetitions the median of them (steadier on a shared machine),
// otherwise the single run.
class TRecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!median && run.run_type != Run::RT_Iteration) continue;
      const double ns = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto& times = median ? Medians_ : Singles_;
      times[run.run_name.str()] = ns;
    }
  }

  std::map<std::string, double> TimesNs() const {
    std::map<std::string, double> times = Singles_;
    for (const auto& [name, ns] : Medians_) times[name] = ns;
    return times;
  }

 private:
  std::map<std::string, double> Singles_;
  std::map<std::string, double> Medians_;
};

int PrintRatios(const std::map<std::string, double>& times) {
  int missed = 0;
  std::printf("\n%-58s %12s %12s %8s %8s\n", "ratio", "numerator", "denominator", "ratio", "goal");
  for (const auto& goal : qx::bench::RatioGoals()) {
    const auto numerator = times.find(goal.Numerator);
    const auto denominator = times.find(goal.Denominator);
    const bool fixed = goal.FixedDenominatorNs > 0;
    if (numerator == times.end() || (!fixed && denominator == times.end())) continue;
    const double denominatorNs = fixed ? goal.FixedDenominatorNs : denominator->second;
    const double ratio = numerator->second / denominatorNs;
    const bool met = ratio <= goal.MaxRatio;
    missed += met ? 0 : 1;
    std::printf("%-58s %10.3fms %10.3fms %8.3f %s%7.3f\n", goal.Label.c_str(), numerator->second / 1e6,
                denominatorNs / 1e6, ratio, met ? "<=" : "> ", goal.MaxRatio);
  }
  std::printf("%s\n", missed == 0 ? "all measured ratios meet their goals" : "some ratios miss their goals");
  return missed == 0 ? 0 : 1;
}

}  // namespace

// A benchmark repeats its work many times in one process. glibc hands freed
// multi-megabyte blocks back to the kernel and takes them again as fresh,
// zeroed pages in the next iteration, but only for some allocation
// patterns, so two benchmarks that touch the same amount of memory can pay
// very different page-fault costs. Keeping freed memory in the heap makes
// every benchmark measure its own work; --keep-heap-trimming measures with
// the allocator's defaults instead.
void KeepFreedMemoryInTheHeap(int& argc, char** argv) {
  bool keepTrimming = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--keep-heap-trimming") {
      keepTrimming = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
#if defined(__GLIBC__)
  if (!keepTrimming) {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
  }
#endif
  std::printf("heap trimming between iterations: %s\n", keepTrimming ? "glibc defaults" : "off");
}

// --list-goals prints the label of every registered goal, one a line, and
// nothing else: bench/run checks that each was measured by some group.
bool ListGoalsRequested(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--list-goals") return true;
  }
  return false;
}

int main(int argc, char** argv) {
  if (ListGoalsRequested(argc, argv)) {
    for (const auto& goal : qx::bench::RatioGoals()) std::printf("%s\n", goal.Label.c_str());
    return 0;
  }
  KeepFreedMemoryInTheHeap(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return PrintRatios(reporter.TimesNs());
}
