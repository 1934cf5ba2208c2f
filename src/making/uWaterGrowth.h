#pragma once
// Growing water over the cells of a reduced photo from the cells of the
// taps: a search for the cheapest way to each cell, in which water and
// "not water" seeds compete and a cell goes to whichever reaches it first.

#include <cstdint>
#include <vector>

#include "uReducedPhoto.h"

namespace qx {

struct TCellPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// What a step costs. Colour changes below Slack are free, so that water
// that darkens slowly toward the bottom of a photo costs nothing to cross.
// Water also pays for a cell's distance beyond ModelSlack from the colour of
// the water it came through (a mean that follows the path slowly), so that a
// wide patch of another colour costs by its width even where its edges are
// soft. A step against the side it belongs to (water going up, land going
// down) costs UpWeight times as much. Water reaches no further than MaxCost.
struct TGrowthCosts {
  int32_t Slack = 8;
  int32_t ModelSlack = 60;
  int32_t UpWeight = 3;
  int32_t MaxCost = 1000;
  // Water on a row leaps over up to this many cells of other colours (a
  // blade of grass, a post, a glint) to a cell of its own colour, and the
  // cells it leapt over become water.
  int32_t LeapCells = 8;
  // Cells of the top row further than TopGap from every tap's colour grow as
  // land: the sky then meets the water at the strongest edge between them.
  int32_t TopGap = 150;
  // Where water may grow only over some cells, land pays this many times
  // as much for a step onto one of them: they look like the water.
  int32_t LandIntoWaterLike = 2;
};

enum class ECellLabel : uint8_t { Land = 0, Water = 1 };

// One label per cell: Water where a water seed reached the cell first within
// MaxCost, Land elsewhere. Seeds must lie inside the reduced photo. Water
// pays UpWeight for a step up, land for a step down: water lies below its
// shore, and what lies above the shore reaches down to it.
// Where `waterMayEnter` is not empty, water grows only over the cells it
// marks, and land pays LandIntoWaterLike times as much to step onto them.
std::vector<ECellLabel> GrowWater(const TReducedPhoto& reduced, const std::vector<TCellPoint>& water,
                                  const std::vector<TCellPoint>& notWater, const TGrowthCosts& costs,
                                  const std::vector<uint8_t>& waterMayEnter = {});

}  // namespace qx
