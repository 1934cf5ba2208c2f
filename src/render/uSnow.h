#pragma once
// Falling snow drawn over the water frame: each Step moves every flake by
// one frame and paints it as a small filled ellipse.

#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

struct TFlake {
  double X = 0;      // left edge, pixels
  double Y = 0;      // top edge, pixels, growing downwards
  int32_t Size = 2;  // 2..4: diameter and fall rate
  int32_t Drift = 0; // -1, 0, +1: sideways direction
};

class TSnow {
 public:
  // The bitmap the flakes are drawn on; not owned, read anew at each use.
  void SetBitmap(TBitmap* bitmap) { Bitmap_ = bitmap; }
  // At most 1000; a larger count gives 1000.
  void SetCount(int32_t count);
  int32_t Count() const { return Count_; }
  void SetSpeedIndex(int32_t index) { SpeedIndex_ = index; }
  void SetSpeedPercent(int32_t percent) { SpeedPercent_ = percent; }

  // Sizes the flakes to Count and scatters them; a negative Count raises ERangeError.
  void Init();
  // Moves every flake one frame, then draws them all.
  void Step();

  const std::vector<TFlake>& Flakes() const { return Flakes_; }
  std::vector<TFlake>& Flakes() { return Flakes_; }

 private:
  void DrawFlakes();

  TBitmap* Bitmap_ = nullptr;
  int32_t Count_ = 0;
  int32_t SpeedIndex_ = 10;
  int32_t SpeedPercent_ = 100;
  std::vector<TFlake> Flakes_;
};

}  // namespace qx
