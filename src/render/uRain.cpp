#include "render/uRain.h"

#include <algorithm>

#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPainter.h"

namespace qx {

namespace {

// How far a drop may leave the bitmap before it wraps, so that streaks
// slide in and out instead of popping up.
constexpr double kMargin = 20;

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

// Positions are rounded with saturation and differences taken in floating
// point, which is exact for every position a drop reaches in practice and
// stays defined for rising drops that have travelled arbitrarily far.
void TRain::DrawDrops() {
  if (!Bitmap_) return;
  TPainter painter(*Bitmap_, Undo_);
  const double slant = CosDeg(Angle_);
  for (const TRainDrop& drop : Particles_) {
    const int64_t x0 = RoundToInt64(drop.X);
    const int64_t y0 = RoundToInt64(drop.Y);
    const int64_t lengthClass = int64_t{drop.FallSpeed} * drop.Length;
    const int64_t y1 = RoundToInt64(static_cast<double>(y0) + lengthClass * (DropLength_ / 10.0));
    const int64_t x1 = RoundToInt64(static_cast<double>(x0) + slant * (static_cast<double>(y1) - y0));
    const int64_t xm = RoundToInt64(x0 + 2 * (static_cast<double>(x1) - x0) / 3);
    const int64_t ym = RoundToInt64(y0 + 2 * (static_cast<double>(y1) - y0) / 3);
    const int32_t v = Shade(drop.FallSpeed);
    painter.Line(x0, y0, xm, ym, Grey(v - 60));
    painter.Line(xm, ym, x1, y1, Grey(v));
  }
}

}  // namespace qx
