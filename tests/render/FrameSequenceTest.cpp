// Frames of a scene on a screen, as both the scene tool and the studio's
// engine render them: placement on the screen, a fixed seed, independence
// of two sequences in one process, and the options that cannot give frames.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "render/uFrameSequence.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

// A 16 x 12 scene: land on top, two regions below, jitter in region 2 and
// snow, so every frame draws random numbers.
void MakeScene(TProject& project) {
  project.Picture().SetSize(16, 12);
  project.Mask().SetSize(16, 12);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      project.Picture().SetPixel(x, y, RGBPixel(static_cast<uint8_t>(x * 15), static_cast<uint8_t>(y * 20), 77));
      project.Mask().SetPixel(x, y, y < 4 ? 0 : MaskColors[static_cast<size_t>(x / 8)]);
    }
  }
  for (int region = 0; region < kWaveRegionCount; ++region) {
    project.GetWaveParam(region) = {2, 3, 25, 1, 1, 1, 0, 0, 360, region == 1 ? 3 : 0, 0};
  }
  project.WeatherParam() = {1, 20, 10, 90, 10, 0};
}

std::vector<TPixel> Pixels(const TBitmap& bitmap) {
  return std::vector<TPixel>(bitmap.Data(), bitmap.Data() + bitmap.PixelCount());
}

std::vector<std::vector<TPixel>> Frames(const TFrameOptions& options, int count) {
  test::TRecordingMessageBox box;
  TProject project(box);
  MakeScene(project);
  TFrameSequence frames(project, options);
  std::vector<std::vector<TPixel>> result;
  for (int i = 0; i < count; ++i) {
    frames.Advance();
    result.push_back(Pixels(frames.Screen()));
  }
  return result;
}

TEST(FrameSequence, AFixedSeedRendersTheSameFramesInEveryRun) {
  const TFrameOptions options{.Seed = 7};
  EXPECT_EQ(Frames(options, 5), Frames(options, 5));
  EXPECT_NE(Frames(options, 5), Frames(TFrameOptions{.Seed = 8}, 5));
}

TEST(FrameSequence, TwoSequencesInOneProcessDrawTheirOwnNumbers) {
  const TFrameOptions options{.Seed = 11};
  const auto alone = Frames(options, 6);

  test::TRecordingMessageBox box;
  TProject first(box);
  TProject second(box);
  MakeScene(first);
  MakeScene(second);
  TFrameSequence a(first, options);
  TFrameSequence b(second, options);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    a.Advance();
    Random(1000);  // anyone else drawing in between changes nothing either
    b.Advance();
    b.Advance();
    EXPECT_EQ(Pixels(a.Screen()), alone[static_cast<size_t>(i)]);
    EXPECT_EQ(a.FramesRendered(), i + 1);
  }
}

TEST(FrameSequence, ThePictureSitsCentredOnABlackScreenUnlessStretched) {
  test::TRecordingMessageBox box;
  TProject project(box);
  MakeScene(project);
  project.WeatherParam().Kind = 0;  // no flakes over the land compared below
  TFrameSequence plain(project, TFrameOptions{.ScreenWidth = 20, .ScreenHeight = 16, .Seed = 1});
  plain.Advance();
  const TBitmap& screen = plain.Screen();
  ASSERT_EQ(screen.Width(), 20);
  ASSERT_EQ(screen.Height(), 16);
  EXPECT_EQ(screen.Pixel(0, 0), 0u);
  EXPECT_EQ(screen.Pixel(19, 15), 0u);
  EXPECT_EQ(screen.Pixel(2 + 5, 2 + 1), project.Picture().Pixel(5, 1));  // land does not move

  TProject stretched(box);
  MakeScene(stretched);
  TFrameSequence fitted(stretched, TFrameOptions{.ScreenWidth = 32, .ScreenHeight = 30, .Stretch = true,
                                                 .Proportional = true, .Seed = 1});
  fitted.Advance();
  EXPECT_EQ(stretched.Picture().Width(), 32);
  EXPECT_EQ(stretched.Picture().Height(), 24);
  EXPECT_EQ(fitted.Screen().Width(), 32);
  EXPECT_EQ(fitted.Screen().Pixel(0, 2), 0u);  // the band above the fitted picture
}

struct TBadOptions {
  std::string Name;
  TFrameOptions Options;
  std::string Message;
};

TEST(FrameSequence, OptionsThatCannotGiveFramesAreRefused) {
  const std::vector<TBadOptions> rows = {
      {"width without height", {.ScreenWidth = 10}, "A screen needs both a width and a height"},
      {"too large", {.ScreenWidth = 20000, .ScreenHeight = 10}, "larger than a frame may be"},
      {"no pixels", {.ScreenWidth = 0, .ScreenHeight = 10}, "at least one pixel"},
      {"stretch without screen", {.Stretch = true}, "Stretch needs a screen size"},
      {"proportional alone", {.ScreenWidth = 10, .ScreenHeight = 10, .Proportional = true}, "only works with Stretch"},
  };
  for (const TBadOptions& row : rows) {
    SCOPED_TRACE(row.Name);
    test::TRecordingMessageBox box;
    TProject project(box);
    MakeScene(project);
    try {
      TFrameSequence frames(project, row.Options);
      ADD_FAILURE() << "no error";
    } catch (const EQxError& error) {
      EXPECT_NE(std::string(error.what()).find(row.Message), std::string::npos) << error.what();
    }
    EXPECT_EQ(project.Picture().Width(), 16);
  }
}

// A record that cannot be rendered leaves its region still: the sequence
// still gives frames.
TEST(FrameSequence, APeriodOfZeroStillGivesFrames) {
  test::TRecordingMessageBox box;
  TProject project(box);
  MakeScene(project);
  project.GetWaveParam(3).Period = 0;
  EXPECT_NO_THROW(TFrameSequence(project, TFrameOptions{.Seed = 1}));
}

}  // namespace
}  // namespace qx
