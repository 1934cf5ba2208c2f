#pragma once
// A first growth over water whose shore runs straight across the photo may
// climb over it into land of the water's own colour: the shadowed foot of a
// cliff or of an iceberg. Most columns of the water begin at its shore, so
// where the water of a run of columns begins above the usual top and rises
// steeply from it, it has climbed: the run is cut back to that top. A shore
// that rises slowly, as a lake's far side does toward the horizon, stays,
// and so does a run that holds a tap: the person says water lies up there.

#include <vector>

#include "uWaterGrowth.h"

namespace qx {

// Turns to land the water above the median top of the water's columns in
// each run of columns that climbs steeply above it and holds no water tap.
void CutClimbsAboveTheShore(int32_t width, int32_t height, const std::vector<TCellPoint>& water,
                            std::vector<ECellLabel>& labels);

}  // namespace qx
