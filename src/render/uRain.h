#pragma once
// Slanting two-tone rain streaks drawn over the water frame: each Step
// moves every drop by one frame and paints its streak.

#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

struct TRainDrop {
  double X = 0;           // upper end of the streak, pixels
  double Y = 0;
  int32_t FallSpeed = 2;  // 2..4: fall rate, brightness and length class
  int32_t Length = 1;     // 1..4: length multiplier
};

class TRain {
 public:
  void SetBitmap(TBitmap* bitmap) { Bitmap_ = bitmap; }
  // At most 1000; a larger count gives 1000.
  void SetCount(int32_t count);
  int32_t Count() const { return Count_; }
  void SetSpeedIndex(int32_t index) { SpeedIndex_ = index; }
  void SetSpeedPercent(int32_t percent) { SpeedPercent_ = percent; }
  // Direction in degrees: the generator passes 180 minus the record's Angle.
  void SetAngle(int32_t angle) { Angle_ = angle; }
  // Streak length factor in tenths.
  void SetDropLength(int32_t dropLength) { DropLength_ = dropLength; }

  // Sizes the drops to Count and scatters them; a negative Count raises ERangeError.
  void Init();
  // Moves every drop one frame, then draws all streaks.
  void Step();

  const std::vector<TRainDrop>& Drops() const { return Drops_; }
  std::vector<TRainDrop>& Drops() { return Drops_; }

 private:
  void DrawDrops();

  TBitmap* Bitmap_ = nullptr;
  int32_t Count_ = 0;
  int32_t SpeedIndex_ = 10;
  int32_t SpeedPercent_ = 100;
  int32_t Angle_ = 90;
  int32_t DropLength_ = 10;
  std::vector<TRainDrop> Drops_;
};

}  // namespace qx
