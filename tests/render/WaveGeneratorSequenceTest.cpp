// The wave generator through sequences of the calls its owners make, legal
// and illegal: a frame either fails with EQxError or leaves every bitmap
// the generator hands out at the size of the picture it animates.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "render/uRain.h"
#include "render/uResizer.h"
#include "render/uSnow.h"
#include "render/uWaveGenerator.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

enum class TOp {
  AssignSnowy,    // AssignProject with the 12 x 10 scene that snows
  AssignRainy,    // AssignProject with the 20 x 7 scene that rains
  Initialize,
  WeatherOn,
  WeatherOff,
  Frame,
  Refit,          // FitPicture of the assigned project to Width x Height
  ReplacePicture  // a picture of Width x Height without a mask to match
};

struct TStep {
  TOp Op;
  bool Fails = false;
  int32_t Width = 0;
  int32_t Height = 0;
};

struct TSequence {
  std::string Name;
  std::vector<TStep> Steps;
};

void PrintTo(const TSequence& sequence, std::ostream* out) { *out << sequence.Name; }

void MakeScene(TProject& project, int32_t width, int32_t height, int32_t weatherKind) {
  project.Picture().SetSize(width, height);
  project.Mask().SetSize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      project.Picture().SetPixel(x, y, RGBPixel(static_cast<uint8_t>(x * 9), static_cast<uint8_t>(y * 17), 99));
      project.Mask().SetPixel(x, y, y < height / 3 ? 0 : MaskColors[static_cast<size_t>(x % 2)]);
    }
  }
  for (int region = 0; region < kWaveRegionCount; ++region) {
    TWaveParam& wave = project.GetWaveParam(region);
    wave = {3, 4, 20, 1, 0, 1, 1, 0, 360, region == 1 ? 3 : 0, 0};
  }
  project.WeatherParam() = {weatherKind, 40, 10, 30, 8, 0};
}

class WaveGeneratorSequenceTest : public ::testing::TestWithParam<TSequence> {
 protected:
  WaveGeneratorSequenceTest() {
    MakeScene(Snowy, 12, 10, 1);
    MakeScene(Rainy, 20, 7, 2);
  }

  void Run(const TStep& step) {
    switch (step.Op) {
      case TOp::AssignSnowy:
        Generator.AssignProject(Snowy);
        Assigned = &Snowy;
        break;
      case TOp::AssignRainy:
        Generator.AssignProject(Rainy);
        Assigned = &Rainy;
        break;
      case TOp::Initialize:
        Generator.Initialize();
        break;
      case TOp::WeatherOn:
        Generator.SetWeather(true);
        break;
      case TOp::WeatherOff:
        Generator.SetWeather(false);
        break;
      case TOp::Frame:
        Generator.RenderFrame();
        ExpectConsistentFrame();
        break;
      case TOp::Refit:
        FitPicture(false, *Assigned, step.Width, step.Height);
        break;
      case TOp::ReplacePicture:
        Assigned->Picture().SetSize(step.Width, step.Height);
        break;
    }
  }

  // After a frame: every bitmap the generator shows or draws on has the
  // assigned picture's size, and the effect belongs to the weather frame.
  void ExpectConsistentFrame() {
    const TBitmap& picture = Assigned->Picture();
    EXPECT_EQ(Generator.Width(), picture.Width());
    EXPECT_EQ(Generator.Height(), picture.Height());
    EXPECT_EQ(Generator.Output().Width(), picture.Width());
    EXPECT_EQ(Generator.Output().Height(), picture.Height());
    const TBitmap* weather = Generator.WeatherFrame();
    EXPECT_EQ(weather != nullptr, Generator.WeatherOn());
    if (weather != nullptr) {
      EXPECT_EQ(weather->Width(), picture.Width());
      EXPECT_EQ(weather->Height(), picture.Height());
      EXPECT_EQ(&Generator.OutputBitmap(), weather);
    } else {
      EXPECT_EQ(&Generator.OutputBitmap(), &Generator.Output());
    }
  }

  test::TScopedSeed Seed{4711};
  test::TRecordingMessageBox MessageBox;
  TProject Snowy{MessageBox};
  TProject Rainy{MessageBox};
  TProject* Assigned = nullptr;
  TWaveGenerator Generator;
};

TEST_P(WaveGeneratorSequenceTest, FramesFailCleanlyOrMatchThePicture) {
  const std::vector<TStep>& steps = GetParam().Steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    if (steps[i].Fails) {
      EXPECT_THROW(Run(steps[i]), EQxError);
    } else {
      EXPECT_NO_THROW(Run(steps[i]));
    }
  }
}

constexpr TStep kAssignSnowy{TOp::AssignSnowy};
constexpr TStep kAssignRainy{TOp::AssignRainy};
constexpr TStep kInitialize{TOp::Initialize};
constexpr TStep kInitializeFails{TOp::Initialize, true};
constexpr TStep kWeatherOn{TOp::WeatherOn};
constexpr TStep kWeatherOnFails{TOp::WeatherOn, true};
constexpr TStep kWeatherOff{TOp::WeatherOff};
constexpr TStep kFrame{TOp::Frame};
constexpr TStep kFrameFails{TOp::Frame, true};
constexpr TStep Refit(int32_t width, int32_t height) { return {TOp::Refit, false, width, height}; }
constexpr TStep ReplacePicture(int32_t width, int32_t height) { return {TOp::ReplacePicture, false, width, height}; }

INSTANTIATE_TEST_SUITE_P(
    Sequences, WaveGeneratorSequenceTest,
    ::testing::Values(
        TSequence{"SetUpThenFrames", {kAssignSnowy, kInitialize, kWeatherOn, kFrame, kFrame}},
        TSequence{"NothingBeforeAProject", {kFrameFails, kInitializeFails, kWeatherOnFails, kFrameFails}},
        TSequence{"WeatherOnAcrossARefit",
                  {kAssignSnowy, kInitialize, kWeatherOn, kFrame, Refit(31, 23), kFrameFails, kInitialize, kFrame,
                   kFrame}},
        TSequence{"WeatherOnAcrossAShrinkingRefit",
                  {kAssignSnowy, kInitialize, kWeatherOn, kFrame, Refit(5, 3), kInitialize, kFrame, Refit(1, 1),
                   kInitialize, kFrame}},
        TSequence{"InitializeTwiceWithWeatherOn", {kAssignSnowy, kInitialize, kWeatherOn, kFrame, kInitialize, kFrame}},
        TSequence{"AnotherProjectWhileWeatherIsOn",
                  {kAssignSnowy, kInitialize, kWeatherOn, kFrame, kAssignRainy, kFrameFails, kInitialize, kFrame,
                   kWeatherOn, kFrame}},
        TSequence{"WeatherBeforeTheFirstInitialize",
                  {kAssignRainy, kWeatherOn, kFrameFails, kInitialize, kFrame, kFrame}},
        TSequence{"WeatherOnAfterARefitWithoutInitialize",
                  {kAssignSnowy, kInitialize, Refit(40, 30), kWeatherOn, kFrameFails, kInitialize, kFrame}},
        TSequence{"WeatherOffAndOnAcrossARefit",
                  {kAssignRainy, kInitialize, kWeatherOn, kWeatherOff, Refit(8, 30), kInitialize, kWeatherOn, kFrame,
                   kWeatherOff, kFrame}},
        TSequence{"APictureWithoutItsMask",
                  {kAssignSnowy, kInitialize, kWeatherOn, ReplacePicture(13, 10), kFrameFails, kInitializeFails,
                   kFrameFails, Refit(13, 10), kInitialize, kFrame}},
        TSequence{"AnEmptyPicture",
                  {kAssignRainy, kInitialize, kWeatherOn, kFrame, ReplacePicture(0, 0), kFrameFails,
                   kInitializeFails, Refit(6, 6), kFrameFails}}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace qx
