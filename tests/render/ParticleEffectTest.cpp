// What snow and rain share: their count, its limits, and that what they
// draw through an undo record comes off again exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "common/uMath.h"
#include "render/uPixelUndo.h"
#include "render/uRain.h"
#include "render/uSnow.h"

namespace qx {
namespace {

constexpr TPixel kWater = RGBPixel(10, 40, 90);

const std::vector<TFlake>& ParticlesOf(const TSnow& snow) { return snow.Flakes(); }
const std::vector<TRainDrop>& ParticlesOf(const TRain& rain) { return rain.Drops(); }

// A water frame of its own pattern, and the effect drawing on a copy of it.
template <class TEffect>
class ParticleEffectTest : public testing::Test {
 protected:
  void SetUp() override {
    Water.SetSize(40, 30);
    for (int32_t y = 0; y < Water.Height(); ++y) {
      for (int32_t x = 0; x < Water.Width(); ++x) Water.SetPixel(x, y, kWater + static_cast<TPixel>(x * 3 + y));
    }
    Frame = Water;
    Effect.SetBitmap(&Frame);
  }

  test::TScopedSeed Seed{99};
  TBitmap Water;
  TBitmap Frame;
  TEffect Effect;
};

using Effects = testing::Types<TSnow, TRain>;
class EffectNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return std::is_same_v<T, TSnow> ? "Snow" : "Rain";
  }
};
TYPED_TEST_SUITE(ParticleEffectTest, Effects, EffectNames);

TYPED_TEST(ParticleEffectTest, SetCountCapsAtOneThousand) {
  const struct {
    int32_t Requested, Count;
  } cases[] = {{0, 0}, {7, 7}, {1000, 1000}, {1001, 1000}, {5000, 1000}, {std::numeric_limits<int32_t>::max(), 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Requested);
    this->Effect.SetCount(c.Requested);
    EXPECT_EQ(this->Effect.Count(), c.Count);
    this->Effect.Init();
    EXPECT_EQ(ParticlesOf(this->Effect).size(), static_cast<size_t>(c.Count));
  }
}

TYPED_TEST(ParticleEffectTest, NegativeCountFailsInitAndLeavesNoParticles) {
  this->Effect.SetCount(5);
  this->Effect.Init();
  for (int32_t count : {-1, std::numeric_limits<int32_t>::min()}) {
    SCOPED_TRACE(count);
    this->Effect.SetCount(count);
    EXPECT_EQ(this->Effect.Count(), count);
    EXPECT_THROW(this->Effect.Init(), ERangeError);
    EXPECT_TRUE(ParticlesOf(this->Effect).empty());
    this->Effect.Step();
    EXPECT_EQ(this->Frame, this->Water);
  }
}

TYPED_TEST(ParticleEffectTest, CountZeroLeavesTheWaterFrame) {
  this->Effect.SetCount(0);
  this->Effect.Init();
  this->Effect.Step();
  EXPECT_EQ(this->Frame, this->Water);
}

// Many particles over a small frame overlap one another; taking them off
// in reverse order gives back the water exactly, and the record's boxes
// hold every pixel they drew on, a box or two per particle. The same holds once the record has
// grown past its limit and turned into a copy of the frame.
TYPED_TEST(ParticleEffectTest, TheUndoRecordTakesOffExactlyWhatWasDrawn) {
  for (int32_t count : {40, 1000}) {
    SCOPED_TRACE(count);
    TPixelUndo undo;
    this->Effect.SetUndo(&undo);
    this->Effect.SetCount(count);
    this->Effect.Init();
    for (int step = 0; step < 5; ++step) {
      undo.Begin(this->Frame);
      this->Effect.Step();
      ASSERT_NE(this->Frame, this->Water);
      EXPECT_EQ(undo.Before(), this->Water);
      std::vector<TFrameRect> shapes;
      undo.AddShapes(shapes);
      for (int32_t y = 0; y < this->Frame.Height(); ++y) {
        for (int32_t x = 0; x < this->Frame.Width(); ++x) {
          if (this->Frame.Pixel(x, y) == this->Water.Pixel(x, y)) continue;
          EXPECT_TRUE(std::any_of(shapes.begin(), shapes.end(), [&](const TFrameRect& s) { return s.Contains(x, y); }))
              << x << ", " << y;
        }
      }
      if (count == 40) {
        EXPECT_LE(shapes.size(), 2u * 40u);
      }
      undo.Restore();
      EXPECT_EQ(this->Frame, this->Water);
      EXPECT_FALSE(undo.Recording());
    }
  }
}

// Positions are rounded as everywhere else, halves to the even
// neighbour, on the frame and far away from it.
TEST(RoundPosition, RoundsAsRoundToInt64) {
  const double big = 2147483648.0;
  std::vector<double> values = {0.0,   -0.0,  0.5,    -0.5,   1.5,       -1.5,       2.5,      -2.5,
                                0.49,  -0.49, 0.51,   -0.51,  1919.5,    1920.5,     -20.5,    -19.5,
                                big,   -big,  big - 0.5, -big + 0.5, big - 1.5, -big + 1.5, 1e18, -1e18,
                                std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (const double half : {0.5, 1.5, 1080.5, -6.5}) {
    values.push_back(std::nextafter(half, 0.0));
    values.push_back(std::nextafter(half, 1e9));
  }
  std::mt19937 random(5);
  std::uniform_real_distribution<double> position(-3000.0, 3000.0);
  for (int i = 0; i < 1000; ++i) values.push_back(position(random));
  for (const double value : values) EXPECT_EQ(RoundPosition(value), RoundToInt64(value)) << value;
}

}  // namespace
}  // namespace qx
