#include "uWaterGrowth.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>

namespace qx {
namespace {

// A step costs 1 besides its change of colour, so that where colours are
// even the nearer seed wins; a step of colour costs this much more.
constexpr uint32_t kCostPerColourStep = 16;
// Enclosed land of at most one cell in this many becomes water.
constexpr size_t kLargestHoleShare = 200;
constexpr uint64_t kCostCeiling = std::numeric_limits<uint32_t>::max() - 1;

// A queue entry orders by cost, then by cell, then by label, so that the
// order of the search is one and the same whatever heap the library uses.
uint64_t QueueKey(uint32_t cost, uint32_t cell, ECellLabel label) {
  return (uint64_t{cost} << 32) | (uint64_t{cell} << 1) | static_cast<uint64_t>(label);
}

// The mean colour of the cells within two of a tap's cell: the water the
// person pointed at, without the noise of one cell.
TCellColour ColourAround(const TReducedPhoto& reduced, TCellPoint at) {
  int64_t light = 0, redGreen = 0, yellowBlue = 0, count = 0;
  for (int32_t y = std::max(0, at.Y - 2); y <= std::min(reduced.Height - 1, at.Y + 2); ++y) {
    for (int32_t x = std::max(0, at.X - 2); x <= std::min(reduced.Width - 1, at.X + 2); ++x) {
      const TCellColour& c = reduced.At(x, y);
      light += c.Light;
      redGreen += c.RedGreen;
      yellowBlue += c.YellowBlue;
      ++count;
    }
  }
  return {static_cast<int32_t>(light / count), static_cast<int32_t>(redGreen / count),
          static_cast<int32_t>(yellowBlue / count)};
}

// Land that water encloses on every side and that is small against the
// photo is a glint, a reed bed or a ripple's crest the growth went around:
// it becomes water. Land that touches the photo's edge or holds a "not
// water" tap stays.
void FillSmallHoles(int32_t width, int32_t height, const std::vector<TCellPoint>& notWater,
                    std::vector<ECellLabel>& labels) {
  const size_t cellCount = labels.size();
  const size_t largestHole = cellCount / kLargestHoleShare;
  std::vector<uint8_t> seen(cellCount, 0);
  std::vector<uint8_t> keep(cellCount, 0);
  for (const TCellPoint& tap : notWater) keep[static_cast<size_t>(tap.Y) * width + tap.X] = 1;
  std::vector<uint32_t> component;
  for (size_t start = 0; start < cellCount; ++start) {
    if (seen[start] || labels[start] != ECellLabel::Land) continue;
    component.clear();
    component.push_back(static_cast<uint32_t>(start));
    seen[start] = 1;
    bool stays = false;
    for (size_t next = 0; next < component.size(); ++next) {
      const uint32_t cell = component[next];
      const int32_t x = static_cast<int32_t>(cell % static_cast<uint32_t>(width));
      const int32_t y = static_cast<int32_t>(cell / static_cast<uint32_t>(width));
      stays = stays || keep[cell] || x == 0 || y == 0 || x == width - 1 || y == height - 1;
      auto visit = [&](int32_t nx, int32_t ny) {
        if (nx < 0 || ny < 0 || nx >= width || ny >= height) return;
        const size_t neighbour = static_cast<size_t>(ny) * width + nx;
        if (seen[neighbour] || labels[neighbour] != ECellLabel::Land) return;
        seen[neighbour] = 1;
        component.push_back(static_cast<uint32_t>(neighbour));
      };
      visit(x - 1, y);
      visit(x + 1, y);
      visit(x, y - 1);
      visit(x, y + 1);
    }
    if (stays || component.size() > largestHole) continue;
    for (const uint32_t cell : component) labels[cell] = ECellLabel::Water;
  }
}

}  // namespace

std::vector<ECellLabel> GrowWater(const TReducedPhoto& reduced, const std::vector<TCellPoint>& water,
                                  const std::vector<TCellPoint>& notWater, const TGrowthCosts& costs,
                                  const std::vector<uint8_t>& waterMayEnter) {
  const bool everywhere = waterMayEnter.empty();
  const int32_t width = reduced.Width;
  const int32_t height = reduced.Height;
  const size_t cellCount = static_cast<size_t>(width) * height;
  std::vector<TCellColour> tapColours;
  for (const TCellPoint& tap : water) tapColours.push_back(ColourAround(reduced, tap));

  constexpr uint32_t kUnreached = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> best(cellCount, kUnreached);
  std::vector<ECellLabel> labels(cellCount, ECellLabel::Land);
  std::vector<uint8_t> settled(cellCount, 0);
  // The colour of the water each water cell was reached through.
  std::vector<TCellColour> model(cellCount);
  std::priority_queue<uint64_t, std::vector<uint64_t>, std::greater<uint64_t>> queue;
  auto offer = [&](uint32_t cell, uint32_t cost, ECellLabel label, const TCellColour& colour) {
    if (cost >= best[cell] && !(cost == best[cell] && label < labels[cell])) return false;
    best[cell] = cost;
    labels[cell] = label;
    model[cell] = colour;
    queue.push(QueueKey(cost, cell, label));
    return true;
  };
  // A "not water" seed is offered first, so that at an equal cost land wins.
  for (const TCellPoint& tap : notWater) {
    const uint32_t cell = static_cast<uint32_t>(tap.Y * width + tap.X);
    offer(cell, 0, ECellLabel::Land, reduced.Cells[cell]);
  }
  auto seedBorderRow = [&](int32_t y, int32_t gap) {
    for (int32_t x = 0; x < width; ++x) {
      const TCellColour& colour = reduced.At(x, y);
      bool farFromEveryTap = true;
      for (const TCellColour& tapColour : tapColours) farFromEveryTap = farFromEveryTap && ColourDistance(colour, tapColour) > gap;
      if (farFromEveryTap) offer(static_cast<uint32_t>(y * width + x), 0, ECellLabel::Land, colour);
    }
  };
  seedBorderRow(0, costs.TopGap);
  for (size_t i = 0; i < water.size(); ++i) {
    offer(static_cast<uint32_t>(water[i].Y * width + water[i].X), 0, ECellLabel::Water, tapColours[i]);
  }

  // Where water leapt along a row: the cell it leapt from, for each cell it reached so.
  std::vector<int32_t> leapFrom(cellCount, -1);
  const uint32_t maxCost = static_cast<uint32_t>(costs.MaxCost) * kCostPerColourStep;
  while (!queue.empty()) {
    const uint64_t key = queue.top();
    queue.pop();
    const uint32_t cell = static_cast<uint32_t>((key >> 1) & 0x7FFFFFFF);
    const uint32_t cost = static_cast<uint32_t>(key >> 32);
    const ECellLabel label = static_cast<ECellLabel>(key & 1);
    if (settled[cell] || cost != best[cell] || label != labels[cell]) continue;
    settled[cell] = 1;
    const int32_t x = static_cast<int32_t>(cell % static_cast<uint32_t>(width));
    const int32_t y = static_cast<int32_t>(cell / static_cast<uint32_t>(width));
    const TCellColour& here = reduced.At(x, y);
    const bool isWater = label == ECellLabel::Water;
    const TCellColour reference = model[cell];
    auto step = [&](int32_t nx, int32_t ny, int32_t weight) {
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) return;
      const uint32_t next = static_cast<uint32_t>(ny * width + nx);
      if (settled[next]) return;
      if (isWater && !everywhere && !waterMayEnter[next]) return;
      const TCellColour& there = reduced.At(nx, ny);
      int64_t change = std::max(0, ColourDistance(here, there) - costs.Slack);
      TCellColour followed = there;
      if (isWater) {
        change += std::max(0, ColourDistance(there, reference) - costs.ModelSlack);
        // The water's colour follows the path an eighth of the way at each step.
        followed = {reference.Light + (there.Light - reference.Light) / 8,
                    reference.RedGreen + (there.RedGreen - reference.RedGreen) / 8,
                    reference.YellowBlue + (there.YellowBlue - reference.YellowBlue) / 8};
      }
      uint64_t added = (1 + static_cast<uint64_t>(change) * kCostPerColourStep) * static_cast<uint32_t>(weight);
      if (!isWater && !everywhere && waterMayEnter[next]) added *= static_cast<uint32_t>(costs.LandIntoWaterLike);
      // Land grows without a limit; its cost stops at the largest a key holds.
      const uint32_t total = static_cast<uint32_t>(std::min<uint64_t>(cost + added, kCostCeiling));
      if (isWater && total > maxCost) return;
      if (offer(next, total, label, followed)) leapFrom[next] = -1;
    };
    step(x - 1, y, 1);
    step(x + 1, y, 1);
    step(x, y + 1, isWater ? 1 : costs.UpWeight);
    step(x, y - 1, isWater ? costs.UpWeight : 1);
    if (!isWater) continue;
    // Leaps along the row to a cell of the water's own colour.
    for (const int32_t direction : {-1, 1}) {
      for (int32_t d = 2; d <= costs.LeapCells; ++d) {
        const int32_t nx = x + direction * d;
        if (nx < 0 || nx >= width) break;
        const uint32_t next = static_cast<uint32_t>(y * width + nx);
        if (settled[next] || (!everywhere && !waterMayEnter[next])) continue;
        const TCellColour& there = reduced.At(nx, y);
        if (ColourDistance(there, reference) > costs.ModelSlack) continue;
        const uint64_t added = static_cast<uint64_t>(d) * (1 + kCostPerColourStep);
        const uint32_t total = static_cast<uint32_t>(std::min<uint64_t>(cost + added, kCostCeiling));
        if (total > maxCost) continue;
        if (offer(next, total, ECellLabel::Water, reference)) leapFrom[next] = static_cast<int32_t>(cell);
      }
    }
  }
  for (size_t i = 0; i < cellCount; ++i) {
    if (!settled[i]) labels[i] = ECellLabel::Land;
  }
  // The cells a leap went over are water too.
  for (size_t i = 0; i < cellCount; ++i) {
    if (labels[i] != ECellLabel::Water || leapFrom[i] < 0) continue;
    const size_t from = static_cast<size_t>(leapFrom[i]);
    for (size_t between = std::min(from, i) + 1; between < std::max(from, i); ++between) labels[between] = ECellLabel::Water;
  }
  FillSmallHoles(width, height, notWater, labels);
  return labels;
}

}  // namespace qx
