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
#include "common/uSceneBitmap.h"
#include "render/uPixelUndo.h"
#include "render/uWeatherSpeed.h"

namespace qx {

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
