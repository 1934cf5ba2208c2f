#include "uWaterFinder.h"

#include <algorithm>
#include <string>

#include "common/uErrors.h"
#include "uReducedPhoto.h"
#include "uWaterGrowth.h"
#include "uMirrorShore.h"
#include "uShoreClimb.h"
#include "uWaterLikeness.h"

namespace qx {
namespace {

// Fewer water cells than this share of the reduced photo is no water at all
// but a patch of the colour of the tap, such as a leaf.
constexpr size_t kLeastWaterShare = 200;  // one cell in two hundred
constexpr size_t kLeastWaterCells = 12;
// How much further the later growths reach than the first, and how many
// there are: each learns from the water of the one before.
constexpr int32_t kFurtherCost = 2;
constexpr int32_t kLearningGrowths = 2;
// Water is smoother than the land around it, even white water among rocks
// is no rougher; what is much rougher than the rest of the photo (twice as
// rough, and rougher than the ripples of a lake in the wind) is the gravel
// of a beach or a meadow's grass.
constexpr int64_t kRoughestWater = 100;
constexpr int64_t kRougherThanLandPercent = 200;

std::string TapText(const TTap& tap) { return std::to_string(tap.X) + "," + std::to_string(tap.Y); }

TCellPoint CellOf(const TBitmap& photo, const TReducedPhoto& reduced, const TTap& tap) {
  if (tap.X < 0 || tap.Y < 0 || tap.X >= photo.Width() || tap.Y >= photo.Height()) {
    throw EQxError("The tap " + TapText(tap) + " lies outside the photo (" + std::to_string(photo.Width()) + " x " +
                   std::to_string(photo.Height()) + ")");
  }
  return {tap.X / reduced.Factor, tap.Y / reduced.Factor};
}

// Draws the reduced labels at the photo's size. Inside a cell whose
// neighbours all carry its label the pixels take it; near a border each
// pixel takes the label of the neighbouring cell, among the nine around
// it, whose colour is nearest to its own, a little nearer for a cell whose
// centre is closer, so that the border follows the photo's own edges.
void DrawLabels(const TBitmap& photo, const TReducedPhoto& reduced, const std::vector<ECellLabel>& labels,
                TWaterMask& mask) {
  const int32_t factor = reduced.Factor;
  auto labelAt = [&](int32_t cx, int32_t cy) { return labels[static_cast<size_t>(cy) * reduced.Width + cx]; };
  for (int32_t y = 0; y < photo.Height(); ++y) {
    const TPixel* row = photo.Row(y);
    uint8_t* out = &mask.Pixels[static_cast<size_t>(y) * photo.Width()];
    const int32_t cy = y / factor;
    for (int32_t x = 0; x < photo.Width(); ++x) {
      const int32_t cx = x / factor;
      const ECellLabel own = labelAt(cx, cy);
      bool border = false;
      for (int32_t ny = std::max(0, cy - 1); ny <= std::min(reduced.Height - 1, cy + 1) && !border; ++ny) {
        for (int32_t nx = std::max(0, cx - 1); nx <= std::min(reduced.Width - 1, cx + 1); ++nx) {
          if (labelAt(nx, ny) != own) {
            border = true;
            break;
          }
        }
      }
      if (!border) {
        out[x] = static_cast<uint8_t>(own);
        continue;
      }
      const TCellColour colour = ColourOfPixel(row[x]);
      int64_t nearest = -1;
      ECellLabel chosen = own;
      for (int32_t ny = std::max(0, cy - 1); ny <= std::min(reduced.Height - 1, cy + 1); ++ny) {
        for (int32_t nx = std::max(0, cx - 1); nx <= std::min(reduced.Width - 1, cx + 1); ++nx) {
          // Twice the distance from the pixel's centre to the cell's, in pixels.
          const int64_t across = std::abs(2 * x + 1 - (2 * nx * factor + factor));
          const int64_t down = std::abs(2 * y + 1 - (2 * ny * factor + factor));
          const int64_t score = int64_t{ColourDistance(colour, reduced.At(nx, ny))} * factor + (across + down) * 4;
          if (nearest < 0 || score < nearest) {
            nearest = score;
            chosen = labelAt(nx, ny);
          }
        }
      }
      out[x] = static_cast<uint8_t>(chosen);
    }
  }
}

// The water of a first growth, cut back where it climbed over a straight
// shore, then of growths that reach further
// (kFurtherCost times the cost) over the cells that look like the water the
// one before found, while land pays more to take them.
std::vector<ECellLabel> GrowAndLearn(const TReducedPhoto& reduced, const std::vector<TCellPoint>& water,
                                     const std::vector<TCellPoint>& notWater) {
  const TGrowthCosts costs;
  std::vector<ECellLabel> labels = GrowWater(reduced, water, notWater, costs);
  CutAtMirrorShore(reduced, labels);
  CutClimbsAboveTheShore(reduced.Width, reduced.Height, water, labels);
  TGrowthCosts further = costs;
  further.MaxCost = costs.MaxCost * kFurtherCost;
  for (int32_t growth = 0; growth < kLearningGrowths; ++growth) {
    std::vector<uint8_t> mayEnter = CellsLikeTheWater(reduced, labels, !notWater.empty());
    for (size_t i = 0; i < labels.size(); ++i) mayEnter[i] = mayEnter[i] || labels[i] == ECellLabel::Water;
    labels = GrowWater(reduced, water, notWater, further, mayEnter);
    CutAtMirrorShore(reduced, labels);
  }
  return labels;
}

// The mean roughness of the water cells and of the land cells.
void MeanRoughness(const TReducedPhoto& reduced, const std::vector<ECellLabel>& labels, int64_t& water, int64_t& land) {
  int64_t sums[2] = {0, 0}, counts[2] = {0, 0};
  for (size_t i = 0; i < labels.size(); ++i) {
    const size_t side = labels[i] == ECellLabel::Water ? 1 : 0;
    sums[side] += reduced.Roughness[i];
    ++counts[side];
  }
  water = counts[1] ? sums[1] / counts[1] : 0;
  land = counts[0] ? sums[0] / counts[0] : 0;
}

std::string TapsText(const std::vector<TTap>& taps) {
  std::string where = TapText(taps.front());
  for (size_t i = 1; i < taps.size(); ++i) {
    where += ' ';
    where += TapText(taps[i]);
  }
  return where;
}

}  // namespace

size_t TWaterMask::Count() const { return static_cast<size_t>(std::count(Pixels.begin(), Pixels.end(), 1)); }

TWaterMask FindWater(const TBitmap& photo, const TWaterTaps& taps) {
  if (photo.Empty()) throw EQxError("There is no photo to find water in");
  if (taps.Water.empty()) throw EQxError("Tap at least once on the water");
  const TReducedPhoto reduced = ReducePhoto(photo);
  std::vector<TCellPoint> water, notWater;
  for (const TTap& tap : taps.Water) water.push_back(CellOf(photo, reduced, tap));
  for (const TTap& tap : taps.NotWater) notWater.push_back(CellOf(photo, reduced, tap));

  const std::vector<ECellLabel> labels = GrowAndLearn(reduced, water, notWater);
  const size_t found = static_cast<size_t>(std::count(labels.begin(), labels.end(), ECellLabel::Water));
  if (found < std::max(kLeastWaterCells, labels.size() / kLeastWaterShare)) {
    throw EQxError("Nothing like water was found at " + TapsText(taps.Water) + ": tap on the open water itself");
  }
  int64_t waterRoughness = 0, landRoughness = 0;
  MeanRoughness(reduced, labels, waterRoughness, landRoughness);
  if (waterRoughness > kRoughestWater && waterRoughness * 100 > landRoughness * kRougherThanLandPercent) {
    throw EQxError("What was found at " + TapsText(taps.Water) +
                   " is far rougher than the rest of the photo, like gravel or grass, not water: tap on the open "
                   "water itself");
  }
  TWaterMask mask;
  mask.Width = photo.Width();
  mask.Height = photo.Height();
  mask.Pixels.assign(photo.PixelCount(), 0);
  DrawLabels(photo, reduced, labels, mask);
  return mask;
}

}  // namespace qx
