#pragma once
// Ratio goals between two benchmarks measured in the same run, such as a
// frame step against a plain memcpy of the same frame.

#include <string>
#include <vector>

namespace qx::bench {

struct TRatioGoal {
  std::string Label;        // what the ratio shows
  std::string Numerator;    // benchmark name, as Google Benchmark prints it
  std::string Denominator;  // benchmark name
  double MaxRatio;          // the goal: Numerator / Denominator at most this
  // When positive, the denominator is this fixed time in nanoseconds
  // instead of a benchmark: an absolute budget, printed the same way.
  double FixedDenominatorNs = 0;
};

std::vector<TRatioGoal>& RatioGoals();

// Registers a goal at static initialisation: QX_RATIO_GOAL({...});
struct TRatioGoalRegistration {
  explicit TRatioGoalRegistration(TRatioGoal goal) { RatioGoals().push_back(std::move(goal)); }
};

}  // namespace qx::bench

#define QX_RATIO_CONCAT2(a, b) a##b
#define QX_RATIO_CONCAT(a, b) QX_RATIO_CONCAT2(a, b)
#define QX_RATIO_GOAL(...) \
  static const ::qx::bench::TRatioGoalRegistration QX_RATIO_CONCAT(RatioGoal_, __LINE__)(__VA_ARGS__)
