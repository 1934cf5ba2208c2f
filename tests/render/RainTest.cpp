#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPainter.h"
#include "render/uRain.h"

namespace qx {
namespace {

constexpr TPixel kWater = RGBPixel(10, 40, 90);

TPixel Grey(uint8_t v) { return RGBPixel(v, v, v); }

// A weather frame holding a plain water frame, and rain drawing on it.
class RainTest : public testing::Test {
 protected:
  // The wrap tests count on this size: margins of 20 put the far limits at 60 across and 50 down.
  void SetUp() override { Resize(40, 30); }

  void Resize(int32_t width, int32_t height) {
    Water.SetSize(width, height);
    Water.Fill(kWater);
    // Assignment replaces the contents but keeps the object, so tests can reset with Frame = Water
    // and leave the rain's pointer alone.
    Frame = Water;
    Rain.SetBitmap(&Frame);
  }

  // One drop, placed by hand; vertical streaks of 10 tenths at speed factor 1
  // unless told otherwise.
  TRainDrop& OneDrop(double x, double y, int32_t fallSpeed, int32_t length) {
    // Init must follow SetCount and come before the assignment, which replaces the random drop.
    // The returned reference points into the drop list, so do not use it after another Init.
    Rain.SetCount(1);
    Rain.Init();
    Rain.Drops()[0] = TRainDrop{x, y, fallSpeed, length};
    return Rain.Drops()[0];
  }

  // Draws the drops where they are.
  void DrawInPlace() {
    // Zero percent makes the movement zero, so the streak appears exactly at the position given.
    Rain.SetSpeedPercent(0);
    Rain.Step();
  }

  // Column x from top to bottom: '.' water, 'd' the dim grey, 'b' the bright one.
  std::string Column(int32_t x, TPixel dim, TPixel bright) const {
    std::string column;
    for (int32_t y = 0; y < Frame.Height(); ++y) {
      const TPixel p = Frame.Pixel(x, y);
      column += p == kWater ? '.' : p == dim ? 'd' : p == bright ? 'b' : '?';
    }
    return column;
  }

  int32_t TouchedOutsideColumn(int32_t column) const {
    int32_t touched = 0;
    for (int32_t y = 0; y < Frame.Height(); ++y)
      for (int32_t x = 0; x < Frame.Width(); ++x) touched += x != column && Frame.Pixel(x, y) != kWater ? 1 : 0;
    return touched;
  }

  TBitmap Water;
  TBitmap Frame;
  // Declared after Frame and so destroyed before it, which keeps the bitmap alive as long as the
  // rain that points to it.
  TRain Rain;
};

TEST_F(RainTest, InitDrawsXYFallSpeedLengthInThisOrderPerDrop) {
  const test::TScopedSeed seed(2024);
  Rain.SetCount(60);
  Rain.Init();
  // A second generator with the same seed replays the draws, so swapping two of them or adding one
  // in Init breaks the match. After 60 drops of four draws each, the 241st must still agree.
  TRandom expected(2024);
  for (const TRainDrop& drop : Rain.Drops()) {
    EXPECT_EQ(drop.X, expected.Next(40));
    EXPECT_EQ(drop.Y, expected.Next(30));
    EXPECT_EQ(drop.FallSpeed, 2 + expected.Next(3));
    EXPECT_EQ(drop.Length, 1 + expected.Next(4));
  }
  Rain.Step();
  EXPECT_EQ(Random(1000), expected.Next(1000)) << "a step draws no random numbers";
}

TEST_F(RainTest, EmptyOrMissingBitmapPlacesEverythingAtZero) {
  const struct {
    int32_t Width, Height;
    bool Missing;
  } cases[] = {{0, 0, true}, {0, 0, false}, {0, 10, false}, {10, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << (c.Missing ? " missing" : ""));
    Resize(c.Width, c.Height);
    // Resize binds Frame again, so the pointer has to be cleared after it.
    if (c.Missing) Rain.SetBitmap(nullptr);
    Rain.SetCount(30);
    Rain.Init();
    for (const TRainDrop& drop : Rain.Drops()) {
      if (c.Width == 0) {
        EXPECT_EQ(drop.X, 0);
      }
      if (c.Height == 0) {
        EXPECT_EQ(drop.Y, 0);
      }
    }
    // At 6 rows or more per step the drops soon pass the bottom margin, so wrapping also runs with
    // a size of zero.
    for (int frame = 0; frame < 30; ++frame) Rain.Step();
  }
}

// A step moves a drop down by 3 * class and sideways by that distance times the cosine of the
// angle: class 4 at 60 degrees falls 12 and shifts 12 * 0.5 = 6. The angle does not change the
// fall itself.
TEST_F(RainTest, DropsFallThreeTimesTheirClassAlongTheirSlant) {
  const struct {
    const char* Name;
    int32_t Angle, FallSpeed;
    double DeltaX, DeltaY;
  } cases[] = {
      {"class 2 falls exactly 6", 90, 2, 0, 6},   {"class 3 falls 9", 90, 3, 0, 9},
      {"class 4 falls 12", 90, 4, 0, 12},        {"angle 0 moves right as far as down", 0, 2, 6, 6},
      {"angle 180 moves left", 180, 2, -6, 6},   {"angle 60 moves half as far sideways", 60, 4, 6, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRainDrop& drop = OneDrop(15, 4, c.FallSpeed, 1);
    Rain.SetAngle(c.Angle);
    Rain.Step();
    EXPECT_EQ(drop.Y, 4 + c.DeltaY);
    EXPECT_NEAR(drop.X, 15 + c.DeltaX, 1e-12);
    EXPECT_EQ(drop.FallSpeed, c.FallSpeed) << "fixed for the drop's life";
  }
}

TEST_F(RainTest, AtAngleNinetyADropStaysInItsColumn) {
  TRainDrop& drop = OneDrop(15, 0, 4, 2);
  Rain.SetAngle(90);
  for (int frame = 0; frame < 1000; ++frame) {
    Rain.Step();
    // The cosine of 90 degrees may come out as a tiny non-zero double, so the rounded column is
    // compared, not X itself.
    ASSERT_EQ(RoundToInt64(drop.X), 15);
  }
}

// Each drop moves 6, and a limit counts as passed only when exceeded: -15 - 6 = -21 wraps, -14 - 6
// = -20 stays. The overshoot is dropped, so -21 becomes 40, not 39.
TEST_F(RainTest, DropsWrapAroundTheMargins) {
  const struct {
    const char* Name;
    double X, Y;
    int32_t Angle;
    double NewX, NewY;
  } cases[] = {
      {"passing -20 on the left reappears at the width", -15, 4, 180, 40, 10},
      {"-20 itself stays", -14, 4, 180, -20, 10},
      {"passing width + 20 reappears at -20", 55, 4, 0, -20, 10},
      {"width + 20 itself stays", 54, 4, 0, 60, 10},
      {"passing height + 20 reappears at -20 above the top", 10, 45, 90, 10, -20},
      {"height + 20 itself stays", 10, 44, 90, 10, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRainDrop& drop = OneDrop(c.X, c.Y, 2, 1);
    Rain.SetAngle(c.Angle);
    Rain.Step();
    EXPECT_NEAR(drop.X, c.NewX, 1e-12);
    EXPECT_EQ(drop.Y, c.NewY);
  }
}

// The factor is a table entry times the percentage: index 15 at 50 percent gives 2 * 0.5 = 1.
// Indexes outside 0 to 20 use the nearest end, so -1 gives 0.1 and 21 gives 5.
TEST_F(RainTest, SpeedFactorFollowsTheTableAndClampsItsIndex) {
  const struct {
    int32_t SpeedIndex, SpeedPercent;
    double Factor;
  } cases[] = {{10, 100, 1},  {0, 10, 0.01},  {20, 100, 5}, {15, 50, 1}, {-1, 100, 0.1},
               {21, 100, 5}, {std::numeric_limits<int32_t>::max(), 100, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.SpeedIndex << ", percent " << c.SpeedPercent);
    TRainDrop& drop = OneDrop(15, 0, 2, 1);
    Rain.SetSpeedIndex(c.SpeedIndex);
    Rain.SetSpeedPercent(c.SpeedPercent);
    Rain.Step();
    EXPECT_NEAR(drop.Y, 6 * c.Factor, 1e-12);
  }
}

// A streak has class * length rows: class 3 with length 3 gives 9, split into 6 dim and 3 bright.
TEST_F(RainTest, StreakIsDimOverTwoThirdsAndBrightOverTheLowerThird) {
  const struct {
    int32_t FallSpeed;
    uint8_t Dim, Bright;
    const char* Column;  // a drop of length 3 at row 2
  } cases[] = {
      {2, 158, 218, "..ddddbb......................"},
      {3, 167, 227, "..ddddddbbb..................."},
      {4, 195, 255, "..ddddddddbbbb................"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FallSpeed);
    Frame = Water;
    OneDrop(5, 2, c.FallSpeed, 3);
    Rain.SetAngle(90);
    DrawInPlace();
    EXPECT_EQ(Column(5, Grey(c.Dim), Grey(c.Bright)), c.Column);
    EXPECT_EQ(TouchedOutsideColumn(5), 0);
  }
}

// The length is in tenths: 2 * 3 * 5 / 10 = 3 rows, 2 dim and 1 bright. With -10 the six rows run
// up from row 20 to row 15.
TEST_F(RainTest, DropLengthScalesTheStreak) {
  const struct {
    const char* Name;
    double Y;
    int32_t DropLength;
    const char* Column;  // class 2, length 3
  } cases[] = {
      {"zero draws nothing", 10, 0, ".............................."},
      {"half length", 10, 5, "..........ddb................."},
      {"negative draws upwards with the bright third on top", 20, -10, "...............bbdddd........."},
      {"one and a half", 2, 15, "..ddddddbbb..................."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Frame = Water;
    OneDrop(5, c.Y, 2, 3);
    Rain.SetAngle(90);
    Rain.SetDropLength(c.DropLength);
    DrawInPlace();
    EXPECT_EQ(Column(5, Grey(158), Grey(218)), c.Column);
    EXPECT_EQ(TouchedOutsideColumn(5), 0);
  }
}

TEST_F(RainTest, ZeroDropLengthStillMovesTheDrops) {
  TRainDrop& drop = OneDrop(5, 2, 2, 3);
  Rain.SetDropLength(0);
  Rain.Step();
  EXPECT_EQ(drop.Y, 8);
  EXPECT_EQ(Frame, Water);
}

TEST_F(RainTest, SlantedStreakBendsAtItsDivisionPoint) {
  // Class 4, length 4: 16 rows. The lower end lies round(16 cos 45) = 11
  // columns right, the division point at (5 + 7, 2 + 11).
  OneDrop(5, 2, 4, 4);
  Rain.SetAngle(45);
  DrawInPlace();
  int32_t previousX = 5;
  for (int32_t y = 0; y < Frame.Height(); ++y) {
    SCOPED_TRACE(y);
    int32_t count = 0, at = -1;
    for (int32_t x = 0; x < Frame.Width(); ++x) {
      if (Frame.Pixel(x, y) == kWater) continue;
      ++count;
      at = x;
      EXPECT_EQ(Frame.Pixel(x, y), y < 13 ? Grey(195) : Grey(255));
    }
    // Both parts are steeper than 45 degrees, 7 across for 11 down and then 4 for 5, so each row
    // from 2 to 17 holds one pixel.
    EXPECT_EQ(count, y >= 2 && y < 18 ? 1 : 0);
    if (count == 0) continue;
    EXPECT_GE(at, previousX) << "leans top left to bottom right";
    previousX = at;
  }
  EXPECT_EQ(Frame.Pixel(5, 2), Grey(195)) << "starts at the drop";
  EXPECT_EQ(Frame.Pixel(12, 13), Grey(255)) << "the bright part starts on the pixel the dim one left out";
  EXPECT_EQ(Frame.Pixel(16, 18), kWater) << "the lower end is left out";
}

// Every streak ends and bends where the rounding of its ends says, for
// whole and fractional lengths, every slant, and drops on and off the
// frame, also where a position or a length lies on a half.
TEST_F(RainTest, StreaksEndWhereTheirRoundedEndsSay) {
  Resize(120, 90);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> x(-30.0, 150.0);
  std::uniform_real_distribution<double> y(-30.0, 120.0);
  std::uniform_int_distribution<int32_t> fallSpeed(2, 4);
  std::uniform_int_distribution<int32_t> length(1, 4);
  for (const int32_t dropLength : {10, 15, 7, 25, 0, -10, -15}) {
    for (const int32_t angle : {90, 80, 100, 45, 135, 30, 150, 60}) {
      SCOPED_TRACE(testing::Message() << "drop length " << dropLength << ", angle " << angle);
      Rain.SetCount(60);
      Rain.Init();
      for (size_t i = 0; i < Rain.Drops().size(); ++i) {
        TRainDrop& drop = Rain.Drops()[i];
        drop = TRainDrop{x(random), y(random), fallSpeed(random), length(random)};
        if (i % 4 == 0) drop.X = std::floor(drop.X) + 0.5;
        if (i % 6 == 0) drop.Y = std::floor(drop.Y) + 0.5;
      }
      Frame = Water;
      Rain.SetAngle(angle);
      Rain.SetDropLength(dropLength);
      DrawInPlace();
      // Drawn where the step left them (a few wrapped round).
      TBitmap expected = Water;
      TPainter painter(expected);
      const double slant = CosDeg(angle);
      for (const TRainDrop& drop : Rain.Drops()) {
        const int64_t x0 = RoundToInt64(drop.X);
        const int64_t y0 = RoundToInt64(drop.Y);
        const int64_t lengthClass = int64_t{drop.FallSpeed} * drop.Length;
        const int64_t y1 = RoundToInt64(static_cast<double>(y0) + lengthClass * (dropLength / 10.0));
        const int64_t x1 = RoundToInt64(static_cast<double>(x0) + slant * (static_cast<double>(y1) - y0));
        const int64_t xm = RoundToInt64(x0 + 2 * (static_cast<double>(x1) - x0) / 3);
        const int64_t ym = RoundToInt64(y0 + 2 * (static_cast<double>(y1) - y0) / 3);
        const auto v = static_cast<uint8_t>(200 + 55 / (5 - drop.FallSpeed));
        painter.Line(x0, y0, xm, ym, Grey(static_cast<uint8_t>(v - 60)));
        painter.Line(xm, ym, x1, y1, Grey(v));
      }
      ASSERT_EQ(Frame, expected);
    }
  }
}

TEST_F(RainTest, NegativeSpeedLetsDropsRiseAndLeaveForGood) {
  TRainDrop& drop = OneDrop(10, 5, 2, 1);
  Rain.SetSpeedPercent(-100);
  for (int frame = 0; frame < 20; ++frame) Rain.Step();
  EXPECT_EQ(drop.Y, 5 - 20 * 6) << "not wrapped at the top";
  // Clears the streaks drawn while the drop was still in view, so the next step alone is judged.
  Frame = Water;
  Rain.Step();
  EXPECT_EQ(Frame, Water);
}

// The streak is about 3.4 * 10^9 rows long, more than int32_t holds. Its dim part starts at -10^9
// and covers about 2.3 * 10^9 rows, so the whole bitmap lies within it.
TEST_F(RainTest, StreakLongerThanTheBitmapIsClipped) {
  OneDrop(7, -1e9, 4, 4);
  Rain.SetAngle(90);
  Rain.SetDropLength(std::numeric_limits<int32_t>::max());
  DrawInPlace();
  EXPECT_EQ(Column(7, Grey(195), Grey(255)), std::string(30, 'd'));
  EXPECT_EQ(TouchedOutsideColumn(7), 0);
}

// Neither -1e300 nor infinity fits an integer type, and converting them would be undefined
// behaviour, so such drops have to be ruled out while still doubles.
TEST_F(RainTest, DropsArbitrarilyFarAwayAreCheapAndDrawNothing) {
  const int32_t lengths[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()};
  for (int32_t dropLength : lengths) {
    for (int32_t angle : {0, 45, 90, 180}) {
      SCOPED_TRACE(testing::Message() << "drop length " << dropLength << ", angle " << angle);
      Rain.SetCount(2);
      Rain.Init();
      Rain.Drops()[0] = TRainDrop{10, -1e300, 4, 4};
      Rain.Drops()[1] = TRainDrop{10, -std::numeric_limits<double>::infinity(), 4, 4};
      Rain.SetSpeedPercent(std::numeric_limits<int32_t>::min());
      Rain.SetSpeedIndex(20);
      Rain.SetDropLength(dropLength);
      Rain.SetAngle(angle);
      for (int frame = 0; frame < 5; ++frame) {
        Frame = Water;
        Rain.Step();
        EXPECT_EQ(Frame, Water);
      }
    }
  }
}

}  // namespace
}  // namespace qx
