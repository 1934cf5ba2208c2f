#include "render/uSnow.h"

#include <algorithm>
#include <string>

#include "common/uErrors.h"
#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPainter.h"
#include "render/uWeatherSpeed.h"

namespace qx {

namespace {

constexpr int32_t kMaxFlakes = 1000;
constexpr int32_t kMinSize = 2;
constexpr int32_t kMaxSize = 4;
constexpr TPixel kOutline = RGBPixel(225, 225, 225);
constexpr TPixel kFill = RGBPixel(255, 255, 255);

int32_t WidthOf(const TBitmap* bitmap) { return bitmap ? bitmap->Width() : 0; }
int32_t HeightOf(const TBitmap* bitmap) { return bitmap ? bitmap->Height() : 0; }

}  // namespace

void TSnow::SetCount(int32_t count) { Count_ = std::min(count, kMaxFlakes); }

void TSnow::Init() {
  if (Count_ < 0) {
    Flakes_.clear();
    throw ERangeError("Snow flake count " + std::to_string(Count_) + " is negative");
  }
  const int32_t width = WidthOf(Bitmap_);
  const int32_t height = HeightOf(Bitmap_);
  Flakes_.assign(static_cast<size_t>(Count_), TFlake{});
  for (TFlake& flake : Flakes_) {
    flake.X = Random(width);
    flake.Y = Random(height);
    flake.Drift = 1 - Random(3);
    flake.Size = kMinSize + Random(3);
  }
}

void TSnow::Step() {
  const double factor = WeatherSpeedFactor(SpeedIndex_, SpeedPercent_);
  const double width = WidthOf(Bitmap_);
  const double height = HeightOf(Bitmap_);
  for (TFlake& flake : Flakes_) {
    flake.Y += flake.Size * factor;
    flake.X += flake.Drift * factor;
    if (Random(20) == 0) flake.Size += Random(3) - 1;
    if (flake.X < 0) flake.X = width;
    if (flake.X > width) flake.X = 0;
    flake.Size = std::clamp(flake.Size, kMinSize, kMaxSize);
    if (flake.Y > height - 1) flake.Y = 0;
  }
  DrawFlakes();
}

void TSnow::DrawFlakes() {
  if (!Bitmap_) return;
  TPainter painter(*Bitmap_);
  for (const TFlake& flake : Flakes_) {
    const int64_t x0 = RoundToInt64(flake.X);
    const int64_t y0 = RoundToInt64(flake.Y);
    // Step has wrapped X and Y below the bitmap's size and kept Size in
    // 2..4, so the box edges cannot overflow.
    painter.FillEllipse(x0, y0, x0 + flake.Size, y0 + flake.Size, kOutline, kFill);
  }
}

}  // namespace qx
