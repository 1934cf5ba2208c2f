#pragma once
// Calm water mirrors what stands on its shore, so a growth from the water
// that climbs over the shore into the land finds the land's colours in the
// reflection below it and takes both. Where the water's upper edge lies a
// little above a row about which the photo is a mirror image of itself,
// that row is the shore: the water ends there.

#include <vector>

#include "uReducedPhoto.h"
#include "uWaterGrowth.h"

namespace qx {

// Moves the upper edge of the water down to the mirror row below it, where
// there is a clear one; leaves the labels as they are otherwise.
void CutAtMirrorShore(const TReducedPhoto& reduced, std::vector<ECellLabel>& labels);

}  // namespace qx
