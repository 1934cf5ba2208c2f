#include "render/uSeamlessLoop.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <string>

#include "common/uErrors.h"
#include "common/uMath.h"

namespace qx {

namespace {

constexpr int64_t kLongestChoiceRange = 100000;

// The phase cycle of a moving record: lcm(360, |Period|).
int64_t PhaseCycle(const TWaveParam& wave) { return std::lcm(int64_t{360}, std::abs(int64_t{wave.Period})); }

// How far travel lies from the nearest whole number of cycles.
int64_t CycleDistance(int64_t frames, int64_t step, int64_t cycle) {
  // (frames * step) mod cycle without overflow: both factors are reduced
  // first, and frames is at most 100000 (below 2^17), cycle below 2^32.
  const int64_t offset = (frames % cycle) * (std::abs(step) % cycle) % cycle;
  return std::min(offset, cycle - offset);
}

// How far the wave is from its start after that many frames, in degrees of
// phase: the vertical shift follows the phase modulo |Period|, the
// horizontal one modulo 360, and the further of the two counts.
int64_t PhaseError(const TWaveParam& wave, int64_t step, int64_t frames) {
  return std::max(CycleDistance(frames, step, 360), CycleDistance(frames, step, std::abs(int64_t{wave.Period})));
}

}  // namespace

std::optional<int64_t> SeamlessLoopFrames(std::span<const TWaveParam> waves, int32_t speed) {
  int64_t frames = 1;
  for (const TWaveParam& wave : waves) {
    const int64_t step = PhaseStepPerFrame(wave, speed);
    if (step == 0) continue;
    const int64_t cycle = PhaseCycle(wave);
    // gcd(cycle, 0) is the cycle: a step of whole cycles returns at once.
    const int64_t region = cycle / std::gcd(cycle, std::abs(step) % cycle);
    // lcm(frames, region) = frames / gcd * region, checked before it can overflow.
    const int64_t factor = frames / std::gcd(frames, region);
    if (factor > kLongestLoopFrames / region) return std::nullopt;
    frames = factor * region;
  }
  return frames;
}

std::vector<TLoopChoice> CloseLoops(std::span<const TWaveParam> waves, int32_t speed, int64_t shortest,
                                    int64_t longest, size_t count) {
  if (shortest < 1 || shortest > longest || longest > kLongestChoiceRange) {
    throw ERangeError("A loop is looked for between 1 and " + std::to_string(kLongestChoiceRange) +
                      " frames, not between " + std::to_string(shortest) + " and " + std::to_string(longest));
  }
  std::vector<TLoopChoice> choices;
  choices.reserve(static_cast<size_t>(longest - shortest + 1));
  for (int64_t frames = shortest; frames <= longest; ++frames) {
    int64_t error = 0;
    for (const TWaveParam& wave : waves) {
      const int64_t step = PhaseStepPerFrame(wave, speed);
      if (step != 0) error = std::max(error, PhaseError(wave, step, frames));
    }
    choices.push_back({frames, error});
  }
  const size_t kept = std::min(count, choices.size());
  std::partial_sort(choices.begin(), choices.begin() + static_cast<std::ptrdiff_t>(kept), choices.end(),
                    [](const TLoopChoice& a, const TLoopChoice& b) {
                      return a.ErrorDegrees != b.ErrorDegrees ? a.ErrorDegrees < b.ErrorDegrees : a.Frames < b.Frames;
                    });
  choices.resize(kept);
  return choices;
}

}  // namespace qx
