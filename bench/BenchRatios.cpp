#include "BenchRatios.h"

namespace qx::bench {

std::vector<TRatioGoal>& RatioGoals() {
  static std::vector<TRatioGoal> goals;
  return goals;
}

}  // namespace qx::bench
