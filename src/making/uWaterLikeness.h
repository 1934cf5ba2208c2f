#pragma once
// What the water found so far looks like, against the land beside and below
// it: a model of the colour and the roughness of each, counted from the
// cells of a first growth, that tells for every cell of the photo which of
// the two it is more like. A second growth may then reach further, but only
// over cells that look like the water: the dark, smooth strip of water in
// the shadow of a wall, not the rough wall itself.

#include <cstdint>
#include <vector>

#include "uReducedPhoto.h"
#include "uWaterGrowth.h"

namespace qx {

// One byte per cell: 1 where the cell lies near the water of `labels`, no
// higher than its top in the columns around, and is more like it than like
// the land at and below the water's level, 0 elsewhere. With `allLand` all
// the land counts: after a "not water" tap, what the person marked may look
// like the water and lie above it (fog over a lake). All 0 when there is too
// little of either side to learn from.
std::vector<uint8_t> CellsLikeTheWater(const TReducedPhoto& reduced, const std::vector<ECellLabel>& labels,
                                       bool allLand);

}  // namespace qx
