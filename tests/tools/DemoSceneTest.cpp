#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <set>
#include <span>
#include <string_view>

#include "common/CaseName.h"
#include "common/TestSupport.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"
#include "uDemoScene.h"
#include "uDemoSounds.h"
#include "scene/uProjectWriter.h"

namespace qx {
namespace {

// Painting takes a while under the sanitizers: paint once for all tests.
class DemoScene : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Picture_ = new TBitmap(PaintDemoPicture());
    Mask_ = new TBitmap(PaintDemoMask());
  }
  static void TearDownTestSuite() {
    delete Picture_;
    delete Mask_;
  }
  static const TBitmap& Picture() { return *Picture_; }
  static const TBitmap& Mask() { return *Mask_; }

 private:
  static inline TBitmap* Picture_ = nullptr;
  static inline TBitmap* Mask_ = nullptr;
};

int Brightness(TPixel p) { return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)); }

TEST_F(DemoScene, PictureAndMaskAre1024By768) {
  EXPECT_EQ(Picture().Width(), 1024);
  EXPECT_EQ(Picture().Height(), 768);
  EXPECT_EQ(Mask().Width(), 1024);
  EXPECT_EQ(Mask().Height(), 768);
  for (size_t i = 0; i < Picture().PixelCount(); ++i) ASSERT_EQ(Picture().Data()[i] >> 24, 0u) << i;
}

TEST_F(DemoScene, MaskHoldsOnlyLandAndTheLakeAndPondWords) {
  std::set<TPixel> words(Mask().Data(), Mask().Data() + Mask().PixelCount());
  EXPECT_EQ(words, (std::set<TPixel>{0, MaskColors[0], MaskColors[1]}));
}

TEST_F(DemoScene, WaterLiesInTheLowerPartWithTheLakeAcrossTheWholeWidth) {
  int32_t firstWaterRow = -1;
  for (int32_t y = 0; y < Mask().Height() && firstWaterRow < 0; ++y) {
    const TPixel* row = Mask().ScanLine(y);
    if (std::any_of(row, row + Mask().Width(), [](TPixel p) { return p != 0; })) firstWaterRow = y;
  }
  ASSERT_GT(firstWaterRow, 768 / 3);
  // The lake's top row is a straight shore from edge to edge.
  const TPixel* shore = Mask().ScanLine(firstWaterRow);
  EXPECT_TRUE(std::all_of(shore, shore + 1024, [](TPixel p) { return p == MaskColors[0]; }));
  size_t lake = 0, pond = 0;
  for (size_t i = 0; i < Mask().PixelCount(); ++i) {
    lake += Mask().Data()[i] == MaskColors[0];
    pond += Mask().Data()[i] == MaskColors[1];
  }
  EXPECT_GT(lake, Mask().PixelCount() / 5);
  EXPECT_GT(pond, 1000u);
}

// The lake mirrors what stands above the shore, a little darker: row by
// row, its brightness follows that of the mirrored row.
TEST_F(DemoScene, LakeMirrorsTheLandscapeDarker) {
  int32_t shore = 0;
  while (Mask().Pixel(0, shore) == 0) ++shore;
  std::vector<double> lake, mirrored;
  for (int32_t k = 0; k < 160; ++k) {
    double lakeSum = 0, mirroredSum = 0;
    int count = 0;
    for (int32_t x = 0; x < 1024; ++x) {
      if (Mask().Pixel(x, shore + k) != MaskColors[0]) continue;
      lakeSum += Brightness(Picture().Pixel(x, shore + k));
      mirroredSum += Brightness(Picture().Pixel(x, shore - 1 - k));
      ++count;
    }
    ASSERT_GT(count, 0) << k;
    lake.push_back(lakeSum / count);
    mirrored.push_back(mirroredSum / count);
  }
  const auto mean = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); };
  const double lakeMean = mean(lake), mirroredMean = mean(mirrored);
  EXPECT_LT(lakeMean, mirroredMean);
  double covariance = 0, lakeVariance = 0, mirroredVariance = 0;
  for (size_t k = 0; k < lake.size(); ++k) {
    covariance += (lake[k] - lakeMean) * (mirrored[k] - mirroredMean);
    lakeVariance += (lake[k] - lakeMean) * (lake[k] - lakeMean);
    mirroredVariance += (mirrored[k] - mirroredMean) * (mirrored[k] - mirroredMean);
  }
  EXPECT_GT(covariance / std::sqrt(lakeVariance * mirroredVariance), 0.9);
}

TEST_F(DemoScene, PaintingTwiceGivesTheSamePixels) {
  EXPECT_TRUE(PaintDemoPicture() == Picture());
  EXPECT_TRUE(PaintDemoMask() == Mask());
}

TEST(DemoProject, SameBytesEveryTime) {
  EXPECT_EQ(SerializeProject(MakeDemoProject(TDemoWeather::Rain)), SerializeProject(MakeDemoProject(TDemoWeather::Rain)));
}

// Amplitude 5, WaveCount 9, PhaseStep 15, Direction 1, Horizontal off,
// Vertical on, Perspective on, Period 360, Jitter 0.
constexpr TWaveParam kTypicalWave{5, 9, 15, 1, 0, 1, 1, 0, 360, 0, 0};

struct TWeatherCase {
  TDemoWeather Weather;
  TWeatherParam Expected;
};

std::string CaseNameOf(const TWeatherCase& c) {
  switch (c.Weather) {
    case TDemoWeather::None: return "Calm";
    case TDemoWeather::Snow: return "Snow";
    case TDemoWeather::Rain: return "Rain";
  }
  return "Unknown";
}

class DemoProjectLoad : public ::testing::TestWithParam<TWeatherCase> {};

// What the engine sees when it loads each variant.
TEST_P(DemoProjectLoad, LoadsAsTheEngineSeesIt) {
  test::TTempDir dir;
  const TProjectFileContents contents = MakeDemoProject(GetParam().Weather);
  const TBytes bytes = SerializeProject(contents);
  WriteFileBytes(dir.File("demo.qxp"), bytes);
  test::TRecordingMessageBox messages;
  TProject project(messages);
  ASSERT_TRUE(project.LoadFromFile(dir.File("demo.qxp")));
  EXPECT_TRUE(messages.Messages.empty());
  EXPECT_FALSE(project.Title().empty());
  EXPECT_EQ(project.Picture().Width(), 1024);
  EXPECT_EQ(project.Picture().Height(), 768);
  EXPECT_EQ(project.Thumbnail().Width(), 80);
  EXPECT_EQ(project.Thumbnail().Height(), 60);
  EXPECT_TRUE(project.Mask() == PaintDemoMask());
  for (int r = 0; r < 4; ++r) EXPECT_EQ(project.GetWaveParam(r), kTypicalWave) << r;
  EXPECT_EQ(project.WeatherParam(), GetParam().Expected);
  // Its sounds in slot order, the first a loop: the dialog previews it.
  const std::span<const TDemoSound> sounds = DemoSounds(GetParam().Weather);
  ASSERT_EQ(project.SoundCount(), static_cast<int>(sounds.size()));
  EXPECT_EQ(sounds[0].PlayMode, Loop);
  for (size_t i = 0; i < sounds.size(); ++i) {
    const TSoundSlot& slot = project.Sounds()[i];
    EXPECT_EQ(slot.FileNameText(), sounds[i].FileName) << i;
    EXPECT_EQ(slot.PlayMode, sounds[i].PlayMode) << i;
    EXPECT_EQ(slot.IntervalMin, sounds[i].IntervalMin) << i;
    EXPECT_EQ(slot.IntervalMax, sounds[i].IntervalMax) << i;
  }
  // A good-looking picture needs a generous JPEG: the lake alone is detailed.
  EXPECT_GT(contents.PictureJpeg.size(), 40000u);
}

// Text widths in the dialog's font (Tahoma 8 point at 96 DPI), a pixel or
// two generous per letter.
int32_t TahomaWidth(const std::string& line) {
  int32_t width = 0;
  for (char c : line) {
    if (std::string_view(" il.,;:'!|").find(c) != std::string_view::npos) width += 3;
    else if (std::string_view("fjrtI()-").find(c) != std::string_view::npos) width += 4;
    else if (c == 'm' || c == 'w') width += 9;
    else if (c == 'M' || c == 'W') width += 11;
    else if (c >= 'A' && c <= 'Z') width += 8;
    else width += 6;
  }
  return width;
}

// The dialog shows the description in a 251 x 54 pixel box that neither
// wraps nor scrolls: at most four lines of 13 pixels, none wider than it.
TEST_P(DemoProjectLoad, DescriptionFitsTheDialogsBox) {
  const std::string description = MakeDemoProject(GetParam().Weather).Description;
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = description.find("\r\n", start);
    lines.push_back(description.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  EXPECT_LE(lines.size() * 13, 54u);
  for (const std::string& line : lines) {
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    EXPECT_LE(TahomaWidth(line), 251) << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Variants, DemoProjectLoad,
    ::testing::Values(TWeatherCase{TDemoWeather::None, {}},
                      TWeatherCase{TDemoWeather::Snow, {.Kind = 1, .Count = 300, .SpeedIndex = 10}},
                      TWeatherCase{TDemoWeather::Rain,
                                   {.Kind = 2, .Count = 300, .SpeedIndex = 10, .Angle = 80, .DropLength = 10}}), test::CaseName);

}  // namespace
}  // namespace qx
