#include "render/uRain.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPainter.h"

namespace qx {

namespace {

// How far a drop may leave the bitmap before it wraps, so that streaks
// slide in and out instead of popping up.
constexpr double kMargin = 20;

// How many streaks ahead of the one drawn their memory is asked for.
constexpr size_t kStreaksAhead = 16;

// The bright grey of a drop's leading third: 218, 227 or 255 for fall speeds
// 2, 3 and 4. Drops() can be edited from outside, so the speed is clamped to
// keep the divisor positive.
int32_t Shade(int32_t fallSpeed) { return 200 + 55 / (5 - std::clamp(fallSpeed, 2, 4)); }

TPixel Grey(int32_t v) {
  const auto level = static_cast<uint8_t>(v);
  return RGBPixel(level, level, level);
}

}  // namespace

void TRain::Init() {
  ResetParticles("Rain drop");
  const int32_t width = BitmapWidth();
  const int32_t height = BitmapHeight();
  for (TRainDrop& drop : Particles_) {
    drop.X = Random(width);
    drop.Y = Random(height);
    drop.FallSpeed = 2 + Random(3);
    drop.Length = 1 + Random(4);
  }
}

void TRain::Step() {
  const double factor = SpeedFactor();
  const double slant = CosDeg(Angle_);
  const double width = BitmapWidth();
  const double height = BitmapHeight();
  for (TRainDrop& drop : Particles_) {
    const double oldY = drop.Y;
    drop.Y += drop.FallSpeed * factor * 3;
    drop.X += slant * (drop.Y - oldY);
    if (drop.X < -kMargin) drop.X = width;
    if (drop.X > width + kMargin) drop.X = -kMargin;
    if (drop.Y > height + kMargin) drop.Y = -kMargin;
  }
  DrawDrops();
}

// Within this distance of the frame a drop's rounded upper end plus a
// class's reach is exact in floating point.
constexpr int64_t kNear = int64_t{1} << 30;

// The reach of a class is the ends' rounding done once: with the upper
// end (X0, Y0) a whole number, Y0 + length is exact when the length is a
// whole number, and X0 + slant x length rounds as slant x length does when
// that is not within a hair of a half; the division point's two thirds are
// never a half.
void TRain::PrepareReaches(double slant) {
  for (int64_t lengthClass = 0; lengthClass < kReachClasses; ++lengthClass) {
    TReach& reach = Reaches_[static_cast<size_t>(lengthClass)];
    const double length = lengthClass * (DropLength_ / 10.0);
    const double across = slant * length;
    const double fromHalf = std::abs(across - std::floor(across) - 0.5);
    reach.Shared = length == std::floor(length) && std::abs(length) < static_cast<double>(kNear) &&
                   std::abs(across) < static_cast<double>(kNear) && fromHalf > 1e-6;
    if (!reach.Shared) continue;
    reach.Y1 = RoundToInt64(length);
    reach.X1 = RoundToInt64(across);
    reach.Xm = RoundToInt64(2 * static_cast<double>(reach.X1) / 3);
    reach.Ym = RoundToInt64(2 * static_cast<double>(reach.Y1) / 3);
  }
}

// Positions are rounded with saturation and differences taken in floating
// point, which is exact for every position a drop reaches in practice and
// stays defined for rising drops that have travelled arbitrarily far.
TRain::TStreak TRain::StreakOf(const TRainDrop& drop, double slant) const {
  TStreak streak;
  streak.X0 = RoundPosition(drop.X);
  streak.Y0 = RoundPosition(drop.Y);
  const int64_t lengthClass = int64_t{drop.FallSpeed} * drop.Length;
  const auto near = [](int64_t v) { return v > -kNear && v < kNear; };
  if (lengthClass >= 0 && lengthClass < kReachClasses && near(streak.X0) && near(streak.Y0)) {
    const TReach& reach = Reaches_[static_cast<size_t>(lengthClass)];
    if (reach.Shared) {
      streak.X1 = streak.X0 + reach.X1;
      streak.Y1 = streak.Y0 + reach.Y1;
      streak.Xm = streak.X0 + reach.Xm;
      streak.Ym = streak.Y0 + reach.Ym;
      return streak;
    }
  }
  streak.Y1 = RoundPosition(static_cast<double>(streak.Y0) + lengthClass * (DropLength_ / 10.0));
  streak.X1 = RoundPosition(static_cast<double>(streak.X0) + slant * (static_cast<double>(streak.Y1) - streak.Y0));
  streak.Xm = RoundPosition(streak.X0 + 2 * (static_cast<double>(streak.X1) - streak.X0) / 3);
  streak.Ym = RoundPosition(streak.Y0 + 2 * (static_cast<double>(streak.Y1) - streak.Y0) / 3);
  return streak;
}

// The streaks lie scattered over a frame that is mostly out of the cache,
// each row a page or two of its own. The path of a streak some drops
// ahead is asked for while one is drawn, so that the memory of several
// streaks is on its way at once; the streaks are drawn in their own
// order, which decides where they overlap.
void TRain::DrawDrops() {
  if (!Bitmap_) return;
  TPainter painter(*Bitmap_, Undo_);
  const double slant = CosDeg(Angle_);
  const size_t count = Particles_.size();
  PrepareReaches(slant);
  // The streaks from the one drawn to the one asked for.
  std::array<TStreak, kStreaksAhead> ahead;
  const auto prefetch = [&](size_t i) {
    const TStreak streak = StreakOf(Particles_[i], slant);
    ahead[i % kStreaksAhead] = streak;
    painter.PrefetchLine(streak.X0, streak.Y0, streak.X1, streak.Y1);
  };
  for (size_t i = 0; i < std::min(kStreaksAhead, count); ++i) prefetch(i);
  for (size_t i = 0; i < count; ++i) {
    const TStreak streak = ahead[i % kStreaksAhead];
    if (i + kStreaksAhead < count) prefetch(i + kStreaksAhead);
    const int32_t v = Shade(Particles_[i].FallSpeed);
    painter.Line(streak.X0, streak.Y0, streak.Xm, streak.Ym, Grey(v - 60));
    painter.Line(streak.Xm, streak.Ym, streak.X1, streak.Y1, Grey(v));
  }
}

}  // namespace qx
