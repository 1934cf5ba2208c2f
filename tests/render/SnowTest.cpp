#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uPainter.h"
#include "render/uSnow.h"

namespace qx {
namespace {

constexpr TPixel kWater = RGBPixel(10, 40, 90);
constexpr TPixel kOutline = RGBPixel(225, 225, 225);
constexpr TPixel kFill = RGBPixel(255, 255, 255);

// A weather frame holding a plain water frame, and a snow drawing on it.
class SnowTest : public testing::Test {
 protected:
  void SetUp() override { Resize(40, 30); }

  void Resize(int32_t width, int32_t height) {
    Water.SetSize(width, height);
    Water.Fill(kWater);
    Frame = Water;
    Snow.SetBitmap(&Frame);
  }

  // One flake, placed by hand, moving at speed factor 1 unless told otherwise.
  TFlake& OneFlake(double x, double y, int32_t drift, int32_t size) {
    Snow.SetCount(1);
    Snow.Init();
    Snow.Flakes()[0] = TFlake{x, y, size, drift};
    return Snow.Flakes()[0];
  }

  TBitmap Water;
  TBitmap Frame;
  TSnow Snow;
};

TEST_F(SnowTest, InitDrawsXYDriftSizeInThisOrderPerFlake) {
  const test::TScopedSeed seed(4242);
  Snow.SetCount(50);
  Snow.Init();
  TRandom expected(4242);
  for (const TFlake& flake : Snow.Flakes()) {
    EXPECT_EQ(flake.X, expected.Next(40));
    EXPECT_EQ(flake.Y, expected.Next(30));
    EXPECT_EQ(flake.Drift, 1 - expected.Next(3));
    EXPECT_EQ(flake.Size, 2 + expected.Next(3));
  }
}

TEST_F(SnowTest, StepDrawsOneWanderChanceThenOneSizeChangePerFlake) {
  const test::TScopedSeed seed(99);
  Snow.SetCount(20);
  Snow.Init();
  TRandom expected(99);
  std::vector<int32_t> sizes;
  for (int i = 0; i < 20; ++i) {
    expected.Next(40);  // X
    expected.Next(30);  // Y
    expected.Next(3);   // Drift
    sizes.push_back(2 + expected.Next(3));
  }
  for (int frame = 0; frame < 200; ++frame) {
    Snow.Step();
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (expected.Next(20) == 0) sizes[i] = std::clamp(sizes[i] + expected.Next(3) - 1, 2, 4);
      ASSERT_EQ(Snow.Flakes()[i].Size, sizes[i]) << "flake " << i << ", frame " << frame;
    }
  }
}

TEST_F(SnowTest, EmptyOrMissingBitmapPlacesEverythingAtZero) {
  const struct {
    int32_t Width, Height;
    bool Missing;
  } cases[] = {{0, 0, true}, {0, 0, false}, {0, 10, false}, {10, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << "x" << c.Height << (c.Missing ? " missing" : ""));
    Resize(c.Width, c.Height);
    if (c.Missing) Snow.SetBitmap(nullptr);
    Snow.SetCount(30);
    Snow.Init();
    for (int frame = 0; frame < 3; ++frame) {
      for (const TFlake& flake : Snow.Flakes()) {
        if (c.Width == 0) {
          EXPECT_EQ(flake.X, 0);
        }
        if (c.Height == 0) {
          EXPECT_EQ(flake.Y, 0);
        }
      }
      Snow.Step();
    }
  }
}

TEST_F(SnowTest, StepMovesAndWrapsAtSpeedFactorOne) {
  const struct {
    const char* Name;
    double X, Y;
    int32_t Drift, Size;
    double NewX, NewY;
  } cases[] = {
      {"drift 0 falls straight down by its size", 12, 5, 0, 2, 12, 7},
      {"bigger flakes fall faster", 12, 5, 0, 4, 12, 9},
      {"leaving on the left comes back at the width", 0.4, 5, -1, 3, 40, 8},
      {"leaving on the right comes back at 0", 39.5, 5, 1, 3, 0, 8},
      {"the width itself stays", 39, 5, 1, 3, 40, 8},
      {"0 itself stays", 1, 5, -1, 3, 0, 8},
      {"size 4 at height - 4 reaches the height and restarts at the top", 12, 26, 0, 4, 12, 0},
      {"height - 1 itself stays", 12, 26, 0, 3, 12, 29},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFlake& flake = OneFlake(c.X, c.Y, c.Drift, c.Size);
    Snow.Step();
    EXPECT_DOUBLE_EQ(flake.X, c.NewX);
    EXPECT_DOUBLE_EQ(flake.Y, c.NewY);
  }
}

TEST_F(SnowTest, SpeedFactorFollowsTheTableAndClampsItsIndex) {
  Resize(1000, 1000);
  const struct {
    int32_t SpeedIndex, SpeedPercent;
    double Factor;
  } cases[] = {{10, 100, 1},   {0, 10, 0.01},  {0, 100, 0.1},  {3, 100, 0.45}, {20, 100, 5},
               {20, 200, 10},  {10, 0, 0},     {-1, 100, 0.1}, {21, 100, 5},
               {std::numeric_limits<int32_t>::min(), 100, 0.1},
               {std::numeric_limits<int32_t>::max(), 100, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.SpeedIndex << ", percent " << c.SpeedPercent);
    TFlake& flake = OneFlake(100, 100, 1, 2);
    Snow.SetSpeedIndex(c.SpeedIndex);
    Snow.SetSpeedPercent(c.SpeedPercent);
    Snow.Step();
    EXPECT_NEAR(flake.X - 100, c.Factor, 1e-12);
    EXPECT_NEAR(flake.Y - 100, 2 * c.Factor, 1e-12);
  }
}

TEST_F(SnowTest, AtTheSlowestSpeedASmallFlakeTakesFiftyFramesForOnePixel) {
  TFlake& flake = OneFlake(12, 5, 0, 2);
  Snow.SetSpeedIndex(0);
  Snow.SetSpeedPercent(10);
  for (int frame = 0; frame < 50; ++frame) {
    flake.Size = 2;  // keep the random size change out of the count
    Snow.Step();
    if (frame == 48) {
      EXPECT_LT(flake.Y, 6);
    }
  }
  EXPECT_NEAR(flake.Y, 6, 1e-9);
}

TEST_F(SnowTest, SizeWandersButStaysWithinTwoToFour) {
  const test::TScopedSeed seed(7);
  Snow.SetCount(300);
  Snow.Init();
  bool seen[5] = {};
  int changes = 0;
  for (int frame = 0; frame < 500; ++frame) {
    std::vector<int32_t> before;
    for (const TFlake& flake : Snow.Flakes()) before.push_back(flake.Size);
    Snow.Step();
    for (size_t i = 0; i < before.size(); ++i) {
      const int32_t size = Snow.Flakes()[i].Size;
      ASSERT_GE(size, 2);
      ASSERT_LE(size, 4);
      ASSERT_LE(std::abs(size - before[i]), 1);
      seen[size] = true;
      changes += size != before[i] ? 1 : 0;
    }
  }
  EXPECT_TRUE(seen[2] && seen[3] && seen[4]);
  EXPECT_GT(changes, 0);
}

TEST_F(SnowTest, FlakesKeepTheirBoundsOverALongRun) {
  const test::TScopedSeed seed(3);
  Snow.SetCount(200);
  Snow.Init();
  Snow.SetSpeedIndex(20);
  Snow.SetSpeedPercent(500);
  for (int frame = 0; frame < 300; ++frame) {
    Snow.Step();
    for (const TFlake& flake : Snow.Flakes()) {
      ASSERT_GE(flake.X, 0);
      ASSERT_LE(flake.X, 40);
      ASSERT_GE(flake.Y, 0);
      ASSERT_LE(flake.Y, 29);
    }
  }
}

TEST_F(SnowTest, FlakeIsDrawnAtItsRoundedPositionInTheFlakeColours) {
  const struct {
    double X, Y;
    int64_t X0, Y0;
  } cases[] = {{2.5, 3.5, 2, 4}, {3.5, 2.5, 4, 2}, {1.4, 1.6, 1, 2}, {0, 0, 0, 0}, {38.5, 28.5, 38, 28}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
    Frame = Water;
    TFlake& flake = OneFlake(c.X, c.Y, 1, 4);
    Snow.SetSpeedPercent(0);  // keeps the flake where it is
    Snow.Step();
    TBitmap expected = Water;
    TPainter(expected).FillEllipse(c.X0, c.Y0, c.X0 + flake.Size, c.Y0 + flake.Size, kOutline, kFill);
    EXPECT_EQ(Frame, expected);
    EXPECT_EQ(Frame.Pixel(static_cast<int32_t>(c.X0), static_cast<int32_t>(c.Y0) + 1), kOutline);
  }
}

TEST_F(SnowTest, FlakesAreDrawnAfreshOverEachWaterFrame) {
  TFlake& flake = OneFlake(10, 10, 0, 3);
  Snow.Step();
  const TBitmap first = Frame;
  Frame = Water;
  Snow.Step();
  EXPECT_NE(Frame, first) << "the flake has moved on";
  int32_t touched = 0;
  for (int32_t y = 0; y < Frame.Height(); ++y)
    for (int32_t x = 0; x < Frame.Width(); ++x) touched += Frame.Pixel(x, y) != kWater ? 1 : 0;
  EXPECT_LE(touched, flake.Size * flake.Size);
  EXPECT_GT(touched, 0);
}

TEST_F(SnowTest, NegativeSpeedLetsFlakesRiseAndLeaveForGood) {
  TFlake& flake = OneFlake(10, 5, 1, 2);
  Snow.SetSpeedPercent(-100);
  for (int frame = 0; frame < 20; ++frame) Snow.Step();
  EXPECT_LT(flake.Y, -20) << "not wrapped at the top";
  Frame = Water;
  Snow.Step();
  EXPECT_EQ(Frame, Water);
  EXPECT_GE(flake.X, 0) << "still wrapped sideways";
  EXPECT_LE(flake.X, 40);
}

TEST_F(SnowTest, FlakesArbitrarilyFarAwayAreCheapAndDrawNothing) {
  Snow.SetCount(3);
  Snow.Init();
  Snow.Flakes()[0] = TFlake{10, -1e300, 2, 0};
  Snow.Flakes()[1] = TFlake{10, -std::numeric_limits<double>::infinity(), 2, 0};
  Snow.Flakes()[2] = TFlake{10, -9.3e18, 2, 0};
  Snow.SetSpeedPercent(std::numeric_limits<int32_t>::min());
  Snow.SetSpeedIndex(20);
  for (int frame = 0; frame < 10; ++frame) {
    Frame = Water;
    Snow.Step();
    EXPECT_EQ(Frame, Water);
  }
}

}  // namespace
}  // namespace qx
