#include "uWaterTops.h"

#include <algorithm>
#include <cstddef>

namespace qx {

TWaterTops FindWaterTops(int32_t width, int32_t height, const std::vector<ECellLabel>& labels) {
  TWaterTops tops;
  tops.Tops.assign(static_cast<size_t>(width), -1);
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      if (labels[static_cast<size_t>(y) * width + x] == ECellLabel::Water) {
        tops.Tops[x] = y;
        tops.Rows.push_back(y);
        break;
      }
    }
  }
  return tops;
}

int32_t TWaterTops::Median() {
  const auto middle = Rows.begin() + static_cast<std::ptrdiff_t>(Rows.size() / 2);
  std::nth_element(Rows.begin(), middle, Rows.end());
  return *middle;
}

}  // namespace qx
