// The length of a seamless loop: worked out from the wave records, and
// checked against the frames themselves (frame k and frame k + loop are the
// same picture), and the close loops a person may pick instead.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "render/uFrameSequence.h"
#include "render/uSeamlessLoop.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

TWaveParam Wave(int32_t phaseStep, int32_t period, int32_t direction = 1, int32_t jitter = 0) {
  TWaveParam wave = TypicalWaveParam();
  wave.PhaseStep = phaseStep;
  wave.Period = period;
  wave.Direction = direction;
  wave.Jitter = jitter;
  wave.Horizontal = 1;
  return wave;
}

struct TLoopCase {
  std::string Name;
  std::vector<TWaveParam> Waves;
  int32_t Speed;
  std::optional<int64_t> Frames;
};

void PrintTo(const TLoopCase& loop, std::ostream* out) { *out << loop.Name; }

class SeamlessLoopLength : public ::testing::TestWithParam<TLoopCase> {};

TEST_P(SeamlessLoopLength, IsTheLeastCommonReturnOfTheRegions) {
  EXPECT_EQ(SeamlessLoopFrames(GetParam().Waves, GetParam().Speed), GetParam().Frames);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SeamlessLoopLength,
    ::testing::Values(
        TLoopCase{"TheTypicalWave", {TypicalWaveParam()}, 100, 24},
        TLoopCase{"AStepSharingOnlyFiveWithTheCircle", {Wave(25, 360)}, 100, 72},
        TLoopCase{"APeriodOtherThanTheCircle", {Wave(15, 100)}, 100, 120},
        TLoopCase{"ANegativePeriodLikeItsMagnitude", {Wave(15, -100)}, 100, 120},
        TLoopCase{"TheOtherDirection", {Wave(15, 100, 0)}, 100, 120},
        TLoopCase{"TwoRegions", {Wave(25, 360), Wave(15, 100)}, 100, 360},
        TLoopCase{"TwiceTheSpeed", {TypicalWaveParam()}, 200, 12},
        TLoopCase{"AStillRegionIsLeftOut", {Wave(25, 360), Wave(15, 0)}, 100, 72},
        TLoopCase{"NoStepAtAll", {Wave(0, 360)}, 100, 1},
        TLoopCase{"NoRegion", {}, 100, 1},
        TLoopCase{"ALongButCountableLoop", {Wave(1, 2147483647)}, 100, int64_t{360} * 2147483647},
        TLoopCase{"BeyondTheLongestLoop", {Wave(1, 2147483647), Wave(1, 2147483629)}, 100, std::nullopt}),
    [](const auto& info) { return info.param.Name; });

// A 24 x 16 scene, land on top and both regions below, no weather.
void MakeScene(TProject& project, const std::vector<TWaveParam>& waves) {
  project.Picture().SetSize(24, 16);
  project.Mask().SetSize(24, 16);
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 24; ++x) {
      project.Picture().SetPixel(x, y, RGBPixel(static_cast<uint8_t>(x * 10), static_cast<uint8_t>(y * 15), 40));
      project.Mask().SetPixel(x, y, y < 4 ? 0 : MaskColors[static_cast<size_t>(x / 12)]);
    }
  }
  for (size_t region = 0; region < waves.size(); ++region) project.GetWaveParam(static_cast<int>(region)) = waves[region];
}

std::vector<std::vector<TPixel>> Frames(const std::vector<TWaveParam>& waves, int32_t speed, int64_t count) {
  test::TRecordingMessageBox box;
  TProject project(box);
  MakeScene(project, waves);
  TFrameSequence frames(project, TFrameOptions{.Speed = speed, .Seed = 3});
  std::vector<std::vector<TPixel>> result;
  for (int64_t i = 0; i < count; ++i) {
    frames.Advance();
    const TBitmap& screen = frames.Screen();
    result.emplace_back(screen.Data(), screen.Data() + screen.PixelCount());
  }
  return result;
}

// A water pixel whose source lies outside its region keeps what it showed
// before, so where two regions meet the first frames still carry the
// picture the generator started from; from the second loop on, every pixel
// was last written within the loop and the frames repeat exactly.
class SeamlessLoopFramesRepeat : public ::testing::TestWithParam<TLoopCase> {};

TEST_P(SeamlessLoopFramesRepeat, FromTheSecondLoopOnFrameKAndFrameKPlusTheLoopAreTheSame) {
  const std::optional<int64_t> loop = SeamlessLoopFrames(GetParam().Waves, GetParam().Speed);
  ASSERT_TRUE(loop);
  const auto frames = Frames(GetParam().Waves, GetParam().Speed, 3 * *loop);
  bool moved = false;
  for (int64_t k = *loop; k < 2 * *loop; ++k) {
    EXPECT_EQ(frames[k], frames[k + *loop]) << "frame " << k + 1;
    moved = moved || frames[k] != frames[*loop];
  }
  EXPECT_TRUE(moved) << "the water never moved, so the scene shows nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SeamlessLoopFramesRepeat,
    ::testing::Values(TLoopCase{"TheTypicalWave", {TypicalWaveParam(), TypicalWaveParam()}, 100, {}},
                      TLoopCase{"TwoRegionsOfOtherPeriods", {Wave(25, 360), Wave(15, 100)}, 100, {}},
                      TLoopCase{"TheOtherDirectionWithJitter", {Wave(20, 360, 0, 3), Wave(15, 100, 0)}, 100, {}},
                      TLoopCase{"HalfTheSpeed", {Wave(30, 360), Wave(18, 360, 0)}, 50, {}}),
    [](const auto& info) { return info.param.Name; });

TEST(CloseLoops, GivesTheExactLoopFirstThenTheNearestPhases) {
  const std::vector<TWaveParam> waves{Wave(25, 360)};
  // 25 * 72 = 5 * 360; 25 * 29 = 725 is 5 past two circles, 25 * 43 = 1075 is 5 short of three.
  EXPECT_EQ(CloseLoops(waves, 100, 10, 80, 3),
            (std::vector<TLoopChoice>{{72, 0}, {29, 5}, {43, 5}}));
}

TEST(CloseLoops, CountTheFurtherOfThePeriodAndTheCircle) {
  // 11 * 33 = 363: 3 past the circle, 4 past the Period of 359; 11 * 32 = 352: 8 and 7 short.
  EXPECT_EQ(CloseLoops(std::vector<TWaveParam>{Wave(11, 359)}, 100, 30, 40, 2),
            (std::vector<TLoopChoice>{{33, 4}, {32, 8}}));
}

TEST(CloseLoops, AStillSceneLoopsAtEveryLength) {
  EXPECT_EQ(CloseLoops({}, 100, 5, 7, 5), (std::vector<TLoopChoice>{{5, 0}, {6, 0}, {7, 0}}));
}

TEST(CloseLoops, RefusesARangeOutsideWhatItSearches) {
  const std::vector<TWaveParam> waves{TypicalWaveParam()};
  for (const auto& [shortest, longest] : std::vector<std::pair<int64_t, int64_t>>{{0, 10}, {20, 10}, {1, 100001}}) {
    EXPECT_THROW(CloseLoops(waves, 100, shortest, longest, 3), ERangeError) << shortest << ".." << longest;
  }
}

}  // namespace
}  // namespace qx
