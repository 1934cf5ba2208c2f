#include "render/uResizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/TestSupport.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();

// The five words a mask pixel may hold: code 0 and the four region colours.
constexpr std::array<TPixel, 5> kMaskWords = {0x00000000, MaskColors[0], MaskColors[1],
                                              MaskColors[2], MaskColors[3]};

TBitmap MakeBitmap(int32_t width, int32_t height, const std::vector<TPixel>& pixels) {
  TBitmap bitmap(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) bitmap.SetPixel(x, y, pixels[static_cast<size_t>(y * width + x)]);
  }
  return bitmap;
}

std::vector<TPixel> PixelsOf(const TBitmap& bitmap) {
  return std::vector<TPixel>(bitmap.Data(), bitmap.Data() + bitmap.PixelCount());
}

// A project built in memory: a patterned picture (with high bytes set), a
// mask of all five words, a thumbnail and records that fitting must keep.
class FitPictureTest : public ::testing::Test {
 protected:
  void SetScene(int32_t width, int32_t height) {
    TBitmap& picture = Project.Picture();
    picture.SetSize(width, height);
    TBitmap& mask = Project.Mask();
    mask.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        picture.SetPixel(x, y, 0xAB000000u | RGBPixel(static_cast<uint8_t>(x), static_cast<uint8_t>(y),
                                                      static_cast<uint8_t>(x + y)));
        mask.SetPixel(x, y, kMaskWords[static_cast<size_t>((x / 7 + y / 5) % 5)]);
      }
    }
    Project.Thumbnail().SetSize(3, 2);
    Project.Thumbnail().Fill(0x00123456);
    Project.WeatherParam().Kind = 1;
    Project.WeatherParam().Count = 250;
    for (int region = 0; region < 4; ++region) {
      TWaveParam& wave = Project.GetWaveParam(region);
      wave.Amplitude = 5 + region;
      wave.Jitter = 10 + region;
      wave.WaveCount = 20 + region;
      wave.PhaseStep = 3;
      wave.Period = 360;
      wave.Direction = 1;
      wave.Perspective = 1;
    }
  }

  void SetPicture(int32_t width, int32_t height, const std::vector<TPixel>& pixels) {
    Project.Picture() = MakeBitmap(width, height, pixels);
    Project.Mask().SetSize(width, height);
    Project.Mask().Fill(0);
  }

  void SetWaves(const std::array<int32_t, 4>& amplitudes, const std::array<int32_t, 4>& jitters) {
    for (int region = 0; region < 4; ++region) {
      Project.GetWaveParam(region).Amplitude = amplitudes[static_cast<size_t>(region)];
      Project.GetWaveParam(region).Jitter = jitters[static_cast<size_t>(region)];
    }
  }

  test::TRecordingMessageBox MessageBox;
  TProject Project{MessageBox};
};

// Everything FitPicture may touch or must leave, for before/after checks.
struct TSnapshot {
  TBitmap Picture;
  TBitmap Mask;
  TBitmap Thumbnail;
  TWeatherParam Weather;
  std::array<TWaveParam, 4> Waves;

  explicit TSnapshot(TProject& project)
      : Picture(project.Picture()), Mask(project.Mask()), Thumbnail(project.Thumbnail()),
        Weather(project.WeatherParam()) {
    for (int region = 0; region < 4; ++region) Waves[static_cast<size_t>(region)] = project.GetWaveParam(region);
  }
  bool operator==(const TSnapshot&) const = default;
};

struct TFitCase {
  std::string Name;
  int32_t PictureWidth, PictureHeight;
  bool Proportional;
  int32_t TargetWidth, TargetHeight;
  std::array<int32_t, 4> Amplitudes, Jitters;
  int32_t FittedWidth, FittedHeight;
  std::array<int32_t, 4> FittedAmplitudes, FittedJitters;
};

TEST_F(FitPictureTest, FitsTheBoxAndRescalesTheWaves) {
  const std::vector<TFitCase> cases = {
      // 768 * 1280 div 1024 = 960 < 1024: the height follows, 1280 / (4/3) = 960.
      {"proportional, wider than the screen", 1024, 768, true, 1280, 1024,
       {5, 5, 5, 5}, {0, 0, 0, 0}, 1280, 960, {6, 6, 6, 6}, {0, 0, 0, 0}},
      // 768 * 1920 div 1080 = 1365 >= 1024: the width follows, 1080 * (4/3) = 1440.
      {"proportional, narrower than the screen", 1024, 768, true, 1920, 1080,
       {5, 1024, -5, 0}, {10, 768, -10, 0}, 1440, 1080, {7, 1440, -7, 0}, {14, 1080, -14, 0}},
      // 5 * 1.25 = 6.25, 10 * 1.3333 = 13.33; the extremes saturate.
      {"not proportional", 1024, 768, false, 1280, 1024,
       {5, kInt32Max, kInt32Min, -3}, {10, 0, kInt32Max, -3}, 1280, 1024,
       {6, kInt32Max, kInt32Min, -4}, {13, 0, kInt32Max, -4}},
      {"target of the picture's own size", 1024, 768, false, 1024, 768,
       {5, kInt32Max, kInt32Min, 0}, {10, -7, kInt32Max, 0}, 1024, 768,
       {5, kInt32Max, kInt32Min, 0}, {10, -7, kInt32Max, 0}},
      // Halving: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2, 1.5 -> 2.
      {"halves round to even", 4, 2, false, 2, 1,
       {5, 7, -5, 3}, {5, 7, -5, 3}, 2, 1, {2, 4, -2, 2}, {2, 4, -2, 2}},
      {"shrinking proportionally", 1024, 768, true, 640, 640,
       {8, 0, 0, 0}, {8, 0, 0, 0}, 640, 480, {5, 0, 0, 0}, {5, 0, 0, 0}},
      // 768 * (2^31 - 1) overflows 32 bits; the box still follows the height.
      {"huge target width", 1024, 768, true, kInt32Max, 1080,
       {5, 0, 0, 0}, {10, 0, 0, 0}, 1440, 1080, {7, 0, 0, 0}, {14, 0, 0, 0}},
      {"huge target height", 1024, 768, true, 1920, kInt32Max,
       {5, 0, 0, 0}, {10, 0, 0, 0}, 1920, 1440, {9, 0, 0, 0}, {19, 0, 0, 0}},
      {"largest screen, wide picture", 64, 1, true, 16384, 16384,
       {1, 0, 0, 0}, {1, 0, 0, 0}, 16384, 256, {256, 0, 0, 0}, {256, 0, 0, 0}},
      // 100 / 16384 rounds to 0; the box keeps one row.
      {"side rounding to zero is kept at one", 16384, 1, true, 100, 100,
       {1000, 0, 0, 0}, {1, 0, 0, 0}, 100, 1, {6, 0, 0, 0}, {1, 0, 0, 0}},
      {"1x1 picture", 1, 1, false, 3, 2,
       {2, 0, 0, 0}, {2, 0, 0, 0}, 3, 2, {6, 0, 0, 0}, {4, 0, 0, 0}},
  };
  for (const TFitCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetScene(c.PictureWidth, c.PictureHeight);
    SetWaves(c.Amplitudes, c.Jitters);
    const TSnapshot before(Project);

    FitPicture(c.Proportional, Project, c.TargetWidth, c.TargetHeight);

    EXPECT_EQ(Project.Picture().Width(), c.FittedWidth);
    EXPECT_EQ(Project.Picture().Height(), c.FittedHeight);
    EXPECT_EQ(Project.Mask().Width(), c.FittedWidth);
    EXPECT_EQ(Project.Mask().Height(), c.FittedHeight);
    for (int region = 0; region < 4; ++region) {
      SCOPED_TRACE("region " + std::to_string(region));
      TWaveParam expected = before.Waves[static_cast<size_t>(region)];
      expected.Amplitude = c.FittedAmplitudes[static_cast<size_t>(region)];
      expected.Jitter = c.FittedJitters[static_cast<size_t>(region)];
      EXPECT_EQ(Project.GetWaveParam(region), expected);
    }
    EXPECT_EQ(Project.Thumbnail(), before.Thumbnail);
    EXPECT_EQ(Project.WeatherParam(), before.Weather);
    EXPECT_TRUE(MessageBox.Messages.empty());
  }
}

struct TUnchangedCase {
  std::string Name;
  int32_t PictureWidth, PictureHeight;
  bool Proportional;
  int32_t TargetWidth, TargetHeight;
};

TEST_F(FitPictureTest, LeavesTheProjectUnchanged) {
  const std::vector<TUnchangedCase> cases = {
      {"target equal to the picture", 40, 30, false, 40, 30},
      {"target equal to the picture, proportional", 40, 30, true, 40, 30},
      {"proportional box equal to the picture", 40, 30, true, 40, 1000},
      {"empty picture", 0, 0, false, 1280, 1024},
      {"picture without height", 5, 0, true, 1280, 1024},
      {"picture without width", 0, 5, false, 1280, 1024},
      {"target of zero width", 40, 30, false, 0, 1024},
      {"target of zero height", 40, 30, true, 1280, 0},
      {"negative target", 40, 30, false, -1280, -1024},
      {"negative target, proportional", 40, 30, true, -1280, 1024},
      {"target beyond the side limit", 40, 30, false, 20000, 10},
      {"target beyond the pixel limit", 40, 30, false, 16384, 16384},
      {"proportional box beyond the pixel limit", 1024, 768, true, 16384, 16384},
      {"largest target", 40, 30, false, kInt32Max, kInt32Max},
  };
  for (const TUnchangedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetScene(c.PictureWidth, c.PictureHeight);
    const TSnapshot before(Project);

    EXPECT_NO_THROW(FitPicture(c.Proportional, Project, c.TargetWidth, c.TargetHeight));

    EXPECT_TRUE(TSnapshot(Project) == before);
    EXPECT_TRUE(MessageBox.Messages.empty());
  }
}

// Fitting a picture and mask held outside the project gives the project
// that fitting them in place gives, whether a fit is made or not, and
// leaves the outside ones as they were.
struct TTargetCase {
  std::string Name;
  int32_t PictureWidth, PictureHeight;
  bool Proportional;
  int32_t TargetWidth, TargetHeight;
};

TEST_F(FitPictureTest, FitsFromAPictureHeldElsewhereAsInPlace) {
  const std::vector<TTargetCase> targets = {
      {"stretched larger", 40, 30, false, 97, 61},
      {"stretched smaller, proportional", 40, 30, true, 13, 29},
      {"the picture's own size", 40, 30, false, 40, 30},
      {"a target without area", 40, 30, false, 0, 30},
      {"a target beyond the limits", 40, 30, false, 20000, 10},
  };
  for (const TTargetCase& c : targets) {
    SCOPED_TRACE(c.Name);
    SetScene(c.PictureWidth, c.PictureHeight);
    const TBitmap picture = Project.Picture();
    const TBitmap mask = Project.Mask();
    FitPicture(c.Proportional, Project, c.TargetWidth, c.TargetHeight);
    const TSnapshot inPlace(Project);

    SetScene(c.PictureWidth, c.PictureHeight);
    Project.Picture() = TBitmap();
    Project.Mask() = TBitmap();
    FitPicture(c.Proportional, picture, mask, Project, c.TargetWidth, c.TargetHeight);

    EXPECT_TRUE(TSnapshot(Project) == inPlace);
    EXPECT_EQ(picture.Width(), c.PictureWidth);
    EXPECT_EQ(mask.Height(), c.PictureHeight);
  }
}

struct TBilinearCase {
  std::string Name;
  int32_t SourceWidth, SourceHeight;
  std::vector<TPixel> Source;
  int32_t Width, Height;
  std::vector<TPixel> Expected;
};

// Destination column x samples at x * (W - 1) / width, row y at y * (H - 1) / height.
TEST_F(FitPictureTest, ResamplesThePictureBilinearly) {
  const std::vector<TBilinearCase> cases = {
      // Quarter steps; e.g. red at (1, 1): rows 16*.75 + 240*.25 = 72 and
      // 96*.75 + 208*.25 = 124, then 72*.75 + 124*.25 = 85.
      {"2x2 enlarged to 4x4", 2, 2,
       {RGBPixel(16, 0, 240), RGBPixel(240, 64, 0), RGBPixel(96, 128, 48), RGBPixel(208, 32, 144)},
       4, 4,
       {RGBPixel(16, 0, 240), RGBPixel(72, 16, 180), RGBPixel(128, 32, 120), RGBPixel(184, 48, 60),
        RGBPixel(36, 32, 192), RGBPixel(85, 38, 153), RGBPixel(134, 44, 114), RGBPixel(183, 50, 75),
        RGBPixel(56, 64, 144), RGBPixel(98, 60, 126), RGBPixel(140, 56, 108), RGBPixel(182, 52, 90),
        RGBPixel(76, 96, 96), RGBPixel(111, 82, 99), RGBPixel(146, 68, 102), RGBPixel(181, 54, 105)}},
      // Thirds: 255 / 3 = 85, 2 * 255 / 3 = 170.
      {"2x1 enlarged to 3x1", 2, 1, {0x000000, 0xFFFFFF}, 3, 1, {0x000000, 0x555555, 0xAAAAAA}},
      // 63.75 -> 64, 127.5 -> 128 (halves up), 191.25 -> 191.
      {"channel rounding", 2, 1, {0x000000, 0xFFFFFF}, 4, 1, {0x000000, 0x404040, 0x808080, 0xBFBFBF}},
      // Columns at 0 and 1.5: 10 and the middle of 20 and 30.
      {"4x1 shrunk to 2x1", 4, 1, {10, 20, 30, 40}, 2, 1, {10, 25}},
      // Columns at 0 and 2, rows at 0 and 1: whole source pixels.
      {"5x3 shrunk to 2x2", 5, 3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 2, 2, {1, 3, 6, 8}},
      {"3x3 shrunk to 1x1", 3, 3, {7, 0, 0, 0, 0, 0, 0, 0, 0}, 1, 1, {7}},
      // One column: its right neighbour is the column itself.
      {"1x2 enlarged to 2x4", 1, 2, {0x000000, 0x00C800}, 2, 4,
       {0x000000, 0x000000, 0x003200, 0x003200, 0x006400, 0x006400, 0x009600, 0x009600}},
      {"1x1 enlarged, high byte cleared", 1, 1, {0xAB123456}, 3, 2,
       {0x123456, 0x123456, 0x123456, 0x123456, 0x123456, 0x123456}},
      {"1x1 kept, high byte kept", 1, 1, {0xAB123456}, 1, 1, {0xAB123456}},
      {"one axis equal still samples", 3, 1, {0, 30, 60}, 3, 2, {0, 20, 40, 0, 20, 40}},
  };
  for (const TBilinearCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetPicture(c.SourceWidth, c.SourceHeight, c.Source);

    FitPicture(false, Project, c.Width, c.Height);

    ASSERT_EQ(Project.Picture().Width(), c.Width);
    ASSERT_EQ(Project.Picture().Height(), c.Height);
    EXPECT_EQ(PixelsOf(Project.Picture()), c.Expected);
  }
}

// The exact interpolation of one channel, for comparing the fixed-point pass.
double ExactBilinear(const TBitmap& source, int shift, double sx, double sy) {
  const int32_t x0 = static_cast<int32_t>(sx);
  const int32_t y0 = static_cast<int32_t>(sy);
  const int32_t x1 = std::min(x0 + 1, source.Width() - 1);
  const int32_t y1 = std::min(y0 + 1, source.Height() - 1);
  const double fx = sx - x0;
  const double fy = sy - y0;
  auto channel = [&](int32_t x, int32_t y) { return static_cast<double>((source.Pixel(x, y) >> shift) & 0xFF); };
  const double upper = channel(x0, y0) * (1 - fx) + channel(x1, y0) * fx;
  const double lower = channel(x0, y1) * (1 - fx) + channel(x1, y1) * fx;
  return upper * (1 - fy) + lower * fy;
}

TEST_F(FitPictureTest, StaysWithinOneLevelOfExactInterpolation) {
  std::mt19937 generator(7);
  std::vector<TPixel> noise(7 * 5);
  for (TPixel& pixel : noise) pixel = generator() & 0x00FFFFFF;
  const TBitmap source = MakeBitmap(7, 5, noise);
  const std::vector<std::pair<int32_t, int32_t>> sizes = {{3, 2}, {11, 13}, {7, 9}, {50, 3}, {6, 4}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SetPicture(7, 5, noise);
    FitPicture(false, Project, width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const double sx = static_cast<double>(x) * 6 / width;
        const double sy = static_cast<double>(y) * 4 / height;
        for (int shift : {0, 8, 16}) {
          const double exact = ExactBilinear(source, shift, sx, sy);
          const int got = static_cast<int>((Project.Picture().Pixel(x, y) >> shift) & 0xFF);
          ASSERT_LE(std::abs(got - exact), 1.0) << "at " << x << "," << y << " channel shift " << shift;
        }
      }
    }
  }
}

// The resampling rule written out per pixel: the 12-bit weights of each
// axis, rounded to the nearest 4096th, the four products summed exactly and
// rounded once, halves up.
struct TReferenceTap {
  int32_t Near, Far;
  uint64_t FarWeight;
};

TReferenceTap ReferenceTap(int32_t i, int32_t count, int32_t sourceSize) {
  const int64_t position = int64_t{i} * (sourceSize - 1);
  const int64_t remainder = position % count;
  const auto nearIndex = static_cast<int32_t>(position / count);
  const auto farWeight = static_cast<uint64_t>((remainder * 4096 + count / 2) / count);
  return {nearIndex, std::min(nearIndex + 1, sourceSize - 1), farWeight};
}

TBitmap ReferenceResize(const TBitmap& source, int32_t width, int32_t height) {
  TBitmap result(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const TReferenceTap row = ReferenceTap(y, height, source.Height());
    for (int32_t x = 0; x < width; ++x) {
      const TReferenceTap column = ReferenceTap(x, width, source.Width());
      TPixel pixel = 0;
      for (int shift : {0, 8, 16}) {
        auto channel = [&](int32_t cx, int32_t cy) { return uint64_t{(source.Pixel(cx, cy) >> shift) & 0xFF}; };
        const uint64_t upper = channel(column.Near, row.Near) * (4096 - column.FarWeight) +
                               channel(column.Far, row.Near) * column.FarWeight;
        const uint64_t lower = channel(column.Near, row.Far) * (4096 - column.FarWeight) +
                               channel(column.Far, row.Far) * column.FarWeight;
        const uint64_t sum = upper * (4096 - row.FarWeight) + lower * row.FarWeight;
        pixel |= static_cast<TPixel>((sum + (uint64_t{1} << 23)) >> 24) << shift;
      }
      result.SetPixel(x, y, pixel);
    }
  }
  return result;
}

// Sizes up, down, across one axis only, by near and far factors, and to and
// from single rows and columns, on noise with the high bytes set.
TEST_F(FitPictureTest, ResamplesExactlyLikeThePerPixelRule) {
  const std::vector<std::array<int32_t, 4>> sizes = {
      {7, 5, 29, 17},     {64, 48, 240, 135}, {97, 61, 389, 233}, {300, 200, 1280, 720}, {120, 90, 41, 33},
      {50, 50, 50, 173},  {50, 50, 173, 50},  {33, 21, 32, 22},   {1, 9, 40, 30},       {9, 1, 40, 30},
      {2, 2, 1000, 3},    {255, 3, 256, 700}, {16, 12, 16000, 2}, {640, 480, 3, 2000},  {4096, 2, 4095, 5}};
  std::mt19937 generator(11);
  for (const auto& [sourceWidth, sourceHeight, width, height] : sizes) {
    SCOPED_TRACE(std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight) + " to " + std::to_string(width) +
                 "x" + std::to_string(height));
    std::vector<TPixel> noise(static_cast<size_t>(sourceWidth) * sourceHeight);
    for (TPixel& pixel : noise) pixel = generator();
    SetPicture(sourceWidth, sourceHeight, noise);
    const TBitmap expected = ReferenceResize(Project.Picture(), width, height);
    FitPicture(false, Project, width, height);
    ASSERT_EQ(PixelsOf(Project.Picture()), PixelsOf(expected));
  }
}

struct TMaskCase {
  std::string Name;
  int32_t SourceWidth, SourceHeight;
  std::vector<TPixel> Source;
  int32_t Width, Height;
  std::vector<TPixel> Expected;
};

constexpr TPixel kLand = 0x00000000;
constexpr TPixel kWater1 = MaskColors[0];
constexpr TPixel kWater2 = MaskColors[1];
constexpr TPixel kWater3 = MaskColors[2];
constexpr TPixel kWater4 = MaskColors[3];

// Destination column x takes source column floor(x * W / width), row y row floor(y * H / height).
TEST_F(FitPictureTest, StretchesTheMaskByNearestNeighbour) {
  const std::vector<TMaskCase> cases = {
      {"3 columns to 7", 3, 1, {kWater1, kWater2, kWater3}, 7, 1,
       {kWater1, kWater1, kWater1, kWater2, kWater2, kWater3, kWater3}},
      {"5 columns to 2", 5, 1, {kLand, kWater1, kWater2, kWater3, kWater4}, 2, 1, {kLand, kWater2}},
      {"3 rows to 2", 1, 3, {kWater4, kWater3, kLand}, 1, 2, {kWater4, kWater3}},
      {"2x2 to 4x3", 2, 2, {kLand, kWater1, kWater2, kWater4}, 4, 3,
       {kLand, kLand, kWater1, kWater1, kLand, kLand, kWater1, kWater1, kWater2, kWater2, kWater4, kWater4}},
      {"1x1 to 2x2", 1, 1, {kWater3}, 2, 2, {kWater3, kWater3, kWater3, kWater3}},
  };
  for (const TMaskCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SetPicture(c.SourceWidth, c.SourceHeight, std::vector<TPixel>(c.Source.size(), 0x808080));
    Project.Mask() = MakeBitmap(c.SourceWidth, c.SourceHeight, c.Source);

    FitPicture(false, Project, c.Width, c.Height);

    ASSERT_EQ(Project.Mask().Width(), c.Width);
    ASSERT_EQ(Project.Mask().Height(), c.Height);
    EXPECT_EQ(PixelsOf(Project.Mask()), c.Expected);
  }
}

TEST_F(FitPictureTest, MaskKeepsOnlyTheFiveWords) {
  const std::vector<std::pair<int32_t, int32_t>> targets = {{97, 83}, {13, 11}, {1, 1}, {300, 7}, {5, 200}};
  for (const auto& [width, height] : targets) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    SetScene(40, 30);
    FitPicture(false, Project, width, height);
    std::array<bool, 5> seen{};
    for (TPixel word : PixelsOf(Project.Mask())) {
      const auto found = std::find(kMaskWords.begin(), kMaskWords.end(), word);
      ASSERT_NE(found, kMaskWords.end()) << std::hex << word;
      seen[static_cast<size_t>(found - kMaskWords.begin())] = true;
    }
    if (width >= 40 && height >= 30) {
      EXPECT_EQ(seen, (std::array<bool, 5>{true, true, true, true, true}));
    }
  }
}

// Masks of runs and of single pixels, stretched up, down and across one axis.
TEST_F(FitPictureTest, StretchesTheMaskExactlyLikeThePerPixelRule) {
  const std::vector<std::array<int32_t, 4>> sizes = {
      {7, 5, 29, 17}, {64, 48, 240, 135}, {97, 61, 389, 233}, {120, 90, 41, 33}, {50, 50, 50, 173},
      {50, 50, 173, 50}, {33, 21, 32, 22}, {1, 9, 40, 30}, {9, 1, 40, 30}, {300, 3, 7, 700}};
  std::mt19937 generator(5);
  for (const auto& [sourceWidth, sourceHeight, width, height] : sizes) {
    SCOPED_TRACE(std::to_string(sourceWidth) + "x" + std::to_string(sourceHeight) + " to " + std::to_string(width) +
                 "x" + std::to_string(height));
    std::vector<TPixel> words(static_cast<size_t>(sourceWidth) * sourceHeight);
    TPixel word = kMaskWords[0];
    for (TPixel& pixel : words) {
      if (generator() % 6 == 0) word = kMaskWords[generator() % kMaskWords.size()];
      pixel = word;
    }
    SetPicture(sourceWidth, sourceHeight, std::vector<TPixel>(words.size(), 0x808080));
    Project.Mask() = MakeBitmap(sourceWidth, sourceHeight, words);
    const TBitmap source = Project.Mask();
    FitPicture(false, Project, width, height);
    ASSERT_EQ(Project.Mask().Width(), width);
    ASSERT_EQ(Project.Mask().Height(), height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const auto sx = static_cast<int32_t>(int64_t{x} * sourceWidth / width);
        const auto sy = static_cast<int32_t>(int64_t{y} * sourceHeight / height);
        ASSERT_EQ(Project.Mask().Pixel(x, y), source.Pixel(sx, sy)) << "at " << x << "," << y;
      }
    }
  }
}

// A picture without a mask, which no load produces: the fitted mask is all
// land, so picture and mask still share their size.
TEST_F(FitPictureTest, EmptyMaskBecomesLand) {
  SetPicture(2, 2, {1, 2, 3, 4});
  Project.Mask().SetSize(0, 0);
  FitPicture(false, Project, 3, 5);
  ASSERT_EQ(Project.Mask().Width(), 3);
  ASSERT_EQ(Project.Mask().Height(), 5);
  EXPECT_EQ(PixelsOf(Project.Mask()), std::vector<TPixel>(15, kLand));
}

}  // namespace
}  // namespace qx
