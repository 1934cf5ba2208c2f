#include "uWaterLikeness.h"

#include <algorithm>
#include <array>

namespace qx {
namespace {

// Colours fall into 8 x 8 x 8 boxes of the opponent channels, roughness
// into 8 bands that double in width.
constexpr int32_t kColourBoxes = 512;
constexpr int32_t kRoughBands = 8;
// Land this many rows above the water's upper edge in its column still
// counts as the land beside the water: the shore.
constexpr int32_t kShoreRows = 12;
// Fewer cells than this of either side are too few to learn from.
constexpr int64_t kLeastSample = 64;
// A cell is like the water when the water shows its colour and roughness
// at least kLandOdds / kWaterOdds times as often as the land does.
constexpr int64_t kWaterOdds = 4;
constexpr int64_t kLandOdds = 3;
// A second growth reaches at most this many cells, across and then down or
// up, beyond the first water.
constexpr int32_t kReachCells = 9;
// Shares are counted in this many parts.
constexpr int64_t kParts = 4096;

int32_t ColourBox(const TCellColour& c) {
  auto box = [](int32_t value, int32_t low) { return std::clamp((value - low) / 128, 0, 7); };
  return (box(c.Light, 0) * 8 + box(c.RedGreen, -512)) * 8 + box(c.YellowBlue, -512);
}

int32_t RoughBand(int32_t roughness) {
  int32_t band = 0;
  for (int32_t limit = 4; band < kRoughBands - 1 && roughness >= limit; limit *= 2) ++band;
  return band;
}

struct TSideModel {
  std::array<int64_t, kColourBoxes> Colours{};
  std::array<int64_t, kRoughBands> Roughs{};
  int64_t Count = 0;

  void Add(int32_t colourBox, int32_t roughBand) {
    ++Colours[colourBox];
    ++Roughs[roughBand];
    ++Count;
  }
  // How often this side shows the colour and the roughness, each as a share
  // in kParts parts, one part at the least so that no share is zero.
  int64_t Likeness(int32_t colourBox, int32_t roughBand) const {
    const int64_t colour = std::max<int64_t>(1, Colours[colourBox] * kParts / Count);
    const int64_t rough = std::max<int64_t>(1, Roughs[roughBand] * kParts / Count);
    return colour * rough;
  }
};

// The cells at most kReachCells from a water cell along a row, and those at
// most kReachCells above or below one of them.
std::vector<uint8_t> NearTheWater(int32_t width, int32_t height, const std::vector<ECellLabel>& labels) {
  const size_t cellCount = labels.size();
  std::vector<uint8_t> across(cellCount, 0), near(cellCount, 0);
  // Marks each cell of a line (`count` cells `stride` apart from `first`)
  // within kReachCells of a cell `is` marks, in both directions.
  auto spread = [](size_t first, size_t stride, int32_t count, auto is, std::vector<uint8_t>& marks) {
    int32_t last = -kReachCells - 1;
    for (int32_t i = 0; i < count; ++i) {
      if (is(first + i * stride)) last = i;
      if (i - last <= kReachCells) marks[first + i * stride] = 1;
    }
    last = count + kReachCells;
    for (int32_t i = count - 1; i >= 0; --i) {
      if (is(first + i * stride)) last = i;
      if (last - i <= kReachCells) marks[first + i * stride] = 1;
    }
  };
  auto isWater = [&](size_t cell) { return labels[cell] == ECellLabel::Water; };
  auto isAcross = [&](size_t cell) { return across[cell] != 0; };
  for (int32_t y = 0; y < height; ++y) spread(static_cast<size_t>(y) * width, 1, width, isWater, across);
  for (int32_t x = 0; x < width; ++x) {
    spread(static_cast<size_t>(x), static_cast<size_t>(width), height, isAcross, near);
  }
  return near;
}

}  // namespace

std::vector<uint8_t> CellsLikeTheWater(const TReducedPhoto& reduced, const std::vector<ECellLabel>& labels,
                                       bool allLand) {
  const int32_t width = reduced.Width;
  const int32_t height = reduced.Height;
  const size_t cellCount = labels.size();
  std::vector<uint8_t> like(cellCount, 0);
  // Each column's topmost water row; a column without water has none.
  std::vector<int32_t> tops(width, height);
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = 0; x < width; ++x) {
      if (labels[static_cast<size_t>(y) * width + x] == ECellLabel::Water) tops[x] = y;
    }
  }
  std::vector<int32_t> boxes(cellCount), bands(cellCount);
  TSideModel water, land;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t cell = static_cast<size_t>(y) * width + x;
      boxes[cell] = ColourBox(reduced.Cells[cell]);
      bands[cell] = RoughBand(reduced.Roughness[cell]);
      if (labels[cell] == ECellLabel::Water) {
        water.Add(boxes[cell], bands[cell]);
      } else if (allLand || (tops[x] < height && y >= tops[x] - kShoreRows)) {
        land.Add(boxes[cell], bands[cell]);
      }
    }
  }
  if (water.Count < kLeastSample || land.Count < kLeastSample) return like;
  const std::vector<uint8_t> near = NearTheWater(width, height, labels);
  // Water lies below its shore: no cell above the highest water of the
  // columns within kReachCells is like it.
  std::vector<int32_t> highest(width, height);
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t nx = std::max(0, x - kReachCells); nx <= std::min(width - 1, x + kReachCells); ++nx) {
      highest[x] = std::min(highest[x], tops[nx]);
    }
  }
  for (size_t cell = 0; cell < cellCount; ++cell) {
    if (!near[cell] || static_cast<int32_t>(cell / width) < highest[cell % width]) continue;
    const int64_t asWater = water.Likeness(boxes[cell], bands[cell]);
    const int64_t asLand = land.Likeness(boxes[cell], bands[cell]);
    like[cell] = asWater * kWaterOdds > asLand * kLandOdds;
  }
  return like;
}

}  // namespace qx
