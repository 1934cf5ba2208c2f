#pragma once
// How many frames a scene's water takes to look again exactly as it did:
// the length of a video that loops without a jump.
//
// A region's pixels depend on its phase only modulo L = lcm(360, |Period|)
// (see ReducedPhase in the wave generator), and each frame moves the phase
// by the same step, so the region returns after L / gcd(L, step) frames and
// the whole water after the least common multiple of its regions' counts.
// Snow and rain are random and never return; they are not counted.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/uPhaseStep.h"
#include "scene/uSceneRecords.h"

namespace qx {

// The fewest frames after which every given region is back at its start
// (1 when none moves); nullopt when that count exceeds kLongestLoopFrames.
// waves: the records of the regions the picture holds.
inline constexpr int64_t kLongestLoopFrames = int64_t{1} << 40;
std::optional<int64_t> SeamlessLoopFrames(std::span<const TWaveParam> waves, int32_t speed);

// A frame count and how far, in degrees of phase, the region furthest from
// its start is then (0 for an exact loop): the further of the phase's
// distances from a whole number of |Period| (which the vertical shift
// follows) and of 360 (which the horizontal one follows), so at most 180.
struct TLoopChoice {
  int64_t Frames = 0;
  int64_t ErrorDegrees = 0;
  bool operator==(const TLoopChoice&) const = default;
};

// Up to count frame counts within [shortest, longest] that come closest to a
// seamless loop, closest first (the shorter of two equally close ones
// first). Raises ERangeError unless 1 <= shortest <= longest <= 100000.
std::vector<TLoopChoice> CloseLoops(std::span<const TWaveParam> waves, int32_t speed, int64_t shortest,
                                    int64_t longest, size_t count);

}  // namespace qx
