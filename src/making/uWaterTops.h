#pragma once
// Where the water of each column of a labelled grid begins: the shore
// finders start from the columns' top water rows and their median.

#include <cstdint>
#include <vector>

#include "uWaterGrowth.h"

namespace qx {

struct TWaterTops {
  // Per column, its topmost water row; -1 for a column without water.
  std::vector<int32_t> Tops;
  // The tops of the columns with water, left to right (until Median
  // reorders them).
  std::vector<int32_t> Rows;

  // The median of Rows, the upper one of an even count. Rows must not be
  // empty; they are reordered.
  int32_t Median();
};

TWaterTops FindWaterTops(int32_t width, int32_t height, const std::vector<ECellLabel>& labels);

}  // namespace qx
