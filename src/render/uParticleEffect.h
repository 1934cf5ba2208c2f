#pragma once
// What snow and rain have in common: the bitmap they draw on, the count of
// their particles, the speed they move at, and the undo record their
// drawing goes through. Each effect adds how its particles start, move
// and look.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/uErrors.h"
#include "common/uMath.h"
#include "common/uSceneBitmap.h"
#include "render/uPixelUndo.h"
#include "render/uWeatherSpeed.h"

namespace qx {

// RoundToInt64 (halves to the even neighbour), which goes through the C
// library's llrint; this takes the positions a particle has on or near
// the frame the short way, by truncation and what it left over, which are
// exact for every value below 2^31 in magnitude. Where doubles are
// computed with more precision than they hold (x87), a value may not be
// the double llrint would be given, so it goes there.
inline int64_t RoundPosition(double value) {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
  return RoundToInt64(value);
#else
  constexpr double kShortWay = 2147483648.0;
  if (!(value > -kShortWay && value < kShortWay)) return RoundToInt64(value);
  const auto whole = static_cast<int32_t>(value);
  const double rest = value - whole;
  const bool odd = (whole & 1) != 0;
  // Without branches: the fractions of scattered particles are anyone's guess.
  const bool up = (rest > 0.5) | ((rest == 0.5) & odd);
  const bool down = (rest < -0.5) | ((rest == -0.5) & odd);
  return int64_t{whole} + int64_t{up} - int64_t{down};
#endif
}

template <class TParticle>
class TParticleEffect {
 public:
  static constexpr int32_t kMaxParticles = 1000;

  // The bitmap the particles are drawn on; not owned, read anew at each use.
  void SetBitmap(TBitmap* bitmap) { Bitmap_ = bitmap; }
  // Where the drawing saves what it covers; none by default.
  void SetUndo(TPixelUndo* undo) { Undo_ = undo; }
  // At most kMaxParticles; a larger count gives kMaxParticles.
  void SetCount(int32_t count) { Count_ = std::min(count, kMaxParticles); }
  int32_t Count() const { return Count_; }
  void SetSpeedIndex(int32_t index) { SpeedIndex_ = index; }
  void SetSpeedPercent(int32_t percent) { SpeedPercent_ = percent; }

 protected:
  // Count default particles; a negative Count clears them and raises
  // ERangeError naming what is counted.
  void ResetParticles(const char* countedName) {
    if (Count_ < 0) {
      Particles_.clear();
      throw ERangeError(std::string(countedName) + " count " + std::to_string(Count_) + " is negative");
    }
    Particles_.assign(static_cast<size_t>(Count_), TParticle{});
  }

  int32_t BitmapWidth() const { return Bitmap_ ? Bitmap_->Width() : 0; }
  int32_t BitmapHeight() const { return Bitmap_ ? Bitmap_->Height() : 0; }
  double SpeedFactor() const { return WeatherSpeedFactor(SpeedIndex_, SpeedPercent_); }

  TBitmap* Bitmap_ = nullptr;
  TPixelUndo* Undo_ = nullptr;
  int32_t Count_ = 0;
  int32_t SpeedIndex_ = 10;
  int32_t SpeedPercent_ = 100;
  std::vector<TParticle> Particles_;
};

}  // namespace qx
