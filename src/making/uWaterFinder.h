#pragma once
// Water found from taps: given a photo and one or more points on its water
// (and, if need be, points that are not water), the water connected to
// those points as a mask of the photo's size.
//
// The search runs on a reduced copy of the photo, a few hundred cells on its
// long side, and grows from the taps over the cells that are cheapest to
// reach: a step costs by how much the colour changes and by how far the
// cell lies from the colour of the water the path came through, a step
// upwards more than one sideways or down, since water lies below its shore.
// Along a row water leaps over a few cells of another colour (blades of
// grass, posts) to its own colour again. The sky grows
// against it from the top row where its colour is far from the tapped
// water's, and "not water" taps grow with it, so that water ends at the
// strongest edge between them. Where the water's upper edge lies a little
// above a row about which the photo mirrors itself, as calm water mirrors
// its shore, the water ends at that row. Where the water of some columns
// climbs steeply above the top most columns share, over a straight shore
// into land of its colour (the shadowed foot of a cliff or an iceberg), it
// is cut back to that top, unless a tap lies up there.
// A second growth then learns from the first what the water looks like, its
// colours and how rough it is at the photo's own scale, against the land
// beside and below it, and reaches twice as far over the cells near the
// first water that look like it, while land pays twice as much to take them:
// the dark, smooth water under a wall or between blades of grass. A third
// learns again from the second.
// The border of the reduced mask is then drawn again at full size, each
// pixel taking the side whose colour it is nearer to.
//
// Every step is integer arithmetic in a fixed order, so that the mask is the
// same bytes on every machine and in the page's WebAssembly engine.

#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

struct TTap {
  int32_t X = 0;
  int32_t Y = 0;
};

struct TWaterTaps {
  std::vector<TTap> Water;     // at least one
  std::vector<TTap> NotWater;  // may be empty
};

// One byte per pixel in row order: 1 where water was found, 0 elsewhere.
struct TWaterMask {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;

  size_t Count() const;
  bool operator==(const TWaterMask& other) const = default;
};

// The water connected to the taps. Raises EQxError when the photo is empty,
// when there is no water tap, when a tap lies outside the photo ("The tap
// 2000,40 lies outside the photo (1920 x 1080)") and when the water taps
// find nothing water-like, such as a tap on a leafy tree, or what they find
// is far rougher than the rest of the photo, such as the gravel of a beach.
TWaterMask FindWater(const TBitmap& photo, const TWaterTaps& taps);

}  // namespace qx
