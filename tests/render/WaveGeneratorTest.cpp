// The wave generator: region map, bands and column offsets, the shifts of a
// frame, the displacement rules, phases and their range, weather
// composition, and whole frames against a plain per-pixel rendering.

#include "render/uWaveGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/CaseName.h"
#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "common/uMath.h"
#include "common/uRandom.h"
#include "render/uRain.h"
#include "render/uResizer.h"
#include "render/uSnow.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

using TOffsets = std::array<std::vector<int32_t>, kWaveRegionCount>;
using TPhases = std::array<int64_t, kWaveRegionCount>;

// Every picture pixel differs: the row in the upper half, the column in the lower.
TPixel PicturePixel(int32_t x, int32_t y) { return (static_cast<TPixel>(y) << 16) | static_cast<TPixel>(x); }

::testing::AssertionResult SameBitmap(const TBitmap& actual, const TBitmap& expected) {
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
    return ::testing::AssertionFailure() << "size " << actual.Width() << " x " << actual.Height() << ", expected "
                                         << expected.Width() << " x " << expected.Height();
  }
  for (int32_t y = 0; y < actual.Height(); ++y) {
    for (int32_t x = 0; x < actual.Width(); ++x) {
      if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
        return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): " << std::hex
                                             << actual.Pixel(x, y) << " instead of " << expected.Pixel(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// The frame step written out plainly: per row the wave shifts of every
// region whose band holds it, then every water pixel of the row in turn.
// The angle is summed in long double, which holds travel plus a moderate
// phase exactly.
class TReferenceRenderer {
 public:
  TReferenceRenderer(const TProject& project, const TOffsets& offsets, const TPhases& phases)
      : Project_(project), Offsets_(offsets), Phases_(phases) {}

  void Render(TBitmap& output) {
    const TBitmap& picture = Project_.Picture();
    Width_ = picture.Width();
    Height_ = picture.Height();
    BuildRegions();
    std::array<double, kWaveRegionCount> a{}, k{}, da{}, dk{};
    for (int r = 0; r < kWaveRegionCount; ++r) {
      const TWaveParam& wave = Project_.GetWaveParam(r);
      a[r] = wave.Amplitude;
      k[r] = wave.WaveCount / (360.0 / wave.Period);
      if (!wave.Perspective) continue;
      a[r] = 0;
      const int32_t span = Bottom_[r] - Top_[r];
      da[r] = span != 0 ? wave.Amplitude / static_cast<double>(span) : wave.Amplitude;
      dk[r] = span != 0 ? k[r] / span : k[r];
    }
    std::array<int64_t, kWaveRegionCount> v{}, h{};
    for (int32_t y = 0; y < Height_; ++y) {
      for (int r = 0; r < kWaveRegionCount; ++r) {
        if (y < Top_[r] || y > Bottom_[r]) continue;
        const TWaveParam& wave = Project_.GetWaveParam(r);
        if (wave.Perspective) {
          a[r] += da[r];
          k[r] -= dk[r] / 10;
        }
        const double travel = static_cast<double>(Height_ - y) * k[r] * 360 / Height_;
        const auto angle = static_cast<int64_t>(
            std::nearbyintl(static_cast<long double>(travel) + static_cast<long double>(Phases_[r])));
        v[r] = RoundToInt32(a[r] * CosDeg(static_cast<double>(angle % wave.Period)));
        h[r] = RoundToInt32(a[r] * CosDeg(static_cast<double>(angle % 360)));
      }
      for (int32_t x = 0; x < Width_; ++x) {
        const int r = RegionAt(x, y);
        if (r < 0) continue;
        const TWaveParam& wave = Project_.GetWaveParam(r);
        const int64_t j = Offsets_[r][x];
        const int32_t s = Clamp(y - j + (wave.Vertical ? v[r] : 0), Height_);
        const int32_t d = Clamp(y - j, Height_);
        const int32_t c = wave.Horizontal ? Clamp(x + h[r], Width_) : x;
        if (RegionAt(c, d) == r && RegionAt(c, s) == r) output.SetPixel(x, d, picture.Pixel(c, s));
      }
    }
  }

 private:
  static int32_t Clamp(int64_t value, int32_t size) {
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(value, 0), size - 1));
  }
  int RegionAt(int32_t x, int32_t y) const { return Regions_[static_cast<size_t>(y) * Width_ + x]; }

  void BuildRegions() {
    Regions_.assign(static_cast<size_t>(Width_) * Height_, -1);
    Top_.fill(50000);
    Bottom_.fill(0);
    for (int32_t y = 0; y < Height_; ++y) {
      for (int32_t x = 0; x < Width_; ++x) {
        const int code = ColorToCode(Project_.Mask().Pixel(x, y));
        Regions_[static_cast<size_t>(y) * Width_ + x] = code - 1;
        if (code == 0) continue;
        Top_[code - 1] = std::min(Top_[code - 1], y);
        Bottom_[code - 1] = std::max(Bottom_[code - 1], y);
      }
    }
  }

  const TProject& Project_;
  const TOffsets& Offsets_;
  const TPhases& Phases_;
  int32_t Width_ = 0;
  int32_t Height_ = 0;
  std::vector<int> Regions_;
  std::array<int32_t, kWaveRegionCount> Top_{};
  std::array<int32_t, kWaveRegionCount> Bottom_{};
};

// A project whose four records start with Period 360 (a record of zeros
// cannot be stepped), and a generator on it, seeded alike in every run.
class WaveGeneratorTest : public ::testing::Test {
 protected:
  WaveGeneratorTest() {
    for (int r = 0; r < kWaveRegionCount; ++r) Wave(r).Period = 360;
  }

  TWaveParam& Wave(int region) { return Project.GetWaveParam(region); }

  // A picture of distinct pixels and a mask of region codes '0' to '4', one text per row.
  void SetScene(const std::vector<std::string>& rows) {
    SetScene(static_cast<int32_t>(rows.empty() ? 0 : rows[0].size()), static_cast<int32_t>(rows.size()),
             [&](int32_t x, int32_t y) { return rows[y][x] - '0'; });
  }

  void SetScene(int32_t width, int32_t height, const std::function<int(int32_t, int32_t)>& codeAt) {
    Project.Picture().SetSize(width, height);
    Project.Mask().SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        Project.Picture().SetPixel(x, y, PicturePixel(x, y));
        Project.Mask().SetPixel(x, y, CodeToColor(codeAt(x, y)));
      }
    }
  }

  void Start() {
    Generator.AssignProject(Project);
    Generator.Initialize();
  }

  TOffsets Offsets() const {
    TOffsets offsets;
    for (int r = 0; r < kWaveRegionCount; ++r) {
      for (int32_t x = 0; x < Generator.Width(); ++x) offsets[r].push_back(Generator.ColumnOffset(r, x));
    }
    return offsets;
  }

  TPhases Phases() const {
    TPhases phases{};
    for (int r = 0; r < kWaveRegionCount; ++r) phases[r] = Generator.Phase(r);
    return phases;
  }

  // Renders one frame and checks it against the reference rendering.
  void RenderAndCompare() {
    TBitmap expected = Generator.Output();
    const TOffsets offsets = Offsets();
    const TPhases phases = Phases();
    TReferenceRenderer(Project, offsets, phases).Render(expected);
    Generator.RenderFrame();
    ASSERT_TRUE(SameBitmap(Generator.Output(), expected));
  }

  test::TRecordingMessageBox MessageBox;
  TProject Project{MessageBox};
  test::TScopedSeed Seed{20240611};
  TWaveGenerator Generator;
};

// --- Region map, bands and column offsets ---

TEST_F(WaveGeneratorTest, RegionMapHoldsTheMaskCodeMinusOne) {
  SetScene({"01234", "43210"});
  // Differs from region 1's word only in the high byte: no water.
  Project.Mask().SetPixel(1, 0, MaskColors[0] | 0xFF000000);
  Start();
  const int16_t expected[2][5] = {{-1, -1, 1, 2, 3}, {3, 2, 1, 0, -1}};
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(Generator.RegionAt(x, y), expected[y][x]) << x << ", " << y;
  }
  EXPECT_EQ(Generator.RegionTop(0), 1);
  EXPECT_EQ(Generator.RegionBottom(0), 1);
  EXPECT_THROW(Generator.RegionAt(5, 0), ERangeError);
  EXPECT_THROW(Generator.RegionTop(4), ERangeError);
}

struct TBandCase {
  const char* Name;
  std::vector<std::string> Mask;
  std::array<int32_t, kWaveRegionCount> Top;
  std::array<int32_t, kWaveRegionCount> Bottom;
};

class RegionBandTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TBandCase> {};

TEST_P(RegionBandTest, BandsSpanFirstToLastRowOfEachRegion) {
  SetScene(GetParam().Mask);
  Start();
  for (int r = 0; r < kWaveRegionCount; ++r) {
    EXPECT_EQ(Generator.RegionTop(r), GetParam().Top[r]) << "region " << r;
    EXPECT_EQ(Generator.RegionBottom(r), GetParam().Bottom[r]) << "region " << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RegionBandTest,
    ::testing::Values(
        TBandCase{"NoWater", {"000", "000"}, {50000, 50000, 50000, 50000}, {0, 0, 0, 0}},
        TBandCase{"SingleRow", {"000", "110", "000"}, {1, 50000, 50000, 50000}, {1, 0, 0, 0}},
        TBandCase{"TwoLakesShareABand", {"100", "000", "000", "001"}, {0, 50000, 50000, 50000}, {3, 0, 0, 0}},
        TBandCase{"AllFour", {"1200", "0340", "0004", "0000"}, {0, 0, 1, 1}, {0, 0, 1, 2}}),
    [](const auto& info) { return std::string(info.param.Name); });

class ColumnOffsetTest : public WaveGeneratorTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(ColumnOffsetTest, OffsetsLieInZeroToJitterMinusOne) {
  const int32_t jitter = GetParam();
  SetScene(200, 2, [](int32_t, int32_t) { return 1; });
  Wave(2).Jitter = jitter;
  Start();
  int32_t largest = 0;
  for (int32_t x = 0; x < 200; ++x) {
    const int32_t offset = Generator.ColumnOffset(2, x);
    EXPECT_GE(offset, 0);
    EXPECT_LT(offset, std::max(jitter, 1));
    largest = std::max(largest, offset);
    EXPECT_EQ(Generator.ColumnOffset(0, x), 0);
  }
  // 200 draws from 0..jitter-1 reach the top value.
  EXPECT_EQ(largest, std::max(jitter - 1, 0));
}

INSTANTIATE_TEST_SUITE_P(Jitters, ColumnOffsetTest, ::testing::Values(-5, 0, 1, 2, 8), test::CaseName);

// --- Initialize ---

TEST_F(WaveGeneratorTest, InitializeLeavesThePictureAndOneStepOfPhase) {
  SetScene(9, 12, [](int32_t x, int32_t y) { return y < 3 ? 0 : 1 + x % 4; });
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r).Amplitude = 3;
    Wave(r).WaveCount = 2;
    Wave(r).Vertical = 1;
    Wave(r).Horizontal = 1;
    Wave(r).Jitter = 3;
  }
  const struct {
    int32_t Direction;
    int32_t PhaseStep;
    int64_t Phase;
  } steps[] = {{1, 15, 15}, {0, 15, -15}, {1, 0, 0}, {7, -4, -4}};
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r).Direction = steps[r].Direction;
    Wave(r).PhaseStep = steps[r].PhaseStep;
  }
  Start();
  EXPECT_TRUE(SameBitmap(Generator.Output(), Project.Picture()));
  for (int r = 0; r < kWaveRegionCount; ++r) EXPECT_EQ(Generator.Phase(r), steps[r].Phase) << "region " << r;
}

TEST_F(WaveGeneratorTest, InitializeRejectsAMaskOfAnotherSize) {
  SetScene({"0000", "1111", "1111"});
  Project.Mask().SetSize(3, 3);
  Generator.AssignProject(Project);
  try {
    Generator.Initialize();
    FAIL() << "no error";
  } catch (const EQxError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("3 x 3"), std::string::npos) << message;
    EXPECT_NE(message.find("4 x 3"), std::string::npos) << message;
  }
  EXPECT_THROW(Generator.RenderFrame(), EQxError);
}

TEST_F(WaveGeneratorTest, FramesNeedAnInitializeAfterEveryAssign) {
  SetScene({"11", "11"});
  EXPECT_THROW(Generator.Initialize(), EQxError);
  EXPECT_THROW(Generator.RenderFrame(), EQxError);
  Start();
  Generator.RenderFrame();
  Generator.AssignProject(Project);
  EXPECT_THROW(Generator.RenderFrame(), EQxError);
  Generator.Initialize();
  Generator.RenderFrame();
}

TEST_F(WaveGeneratorTest, APictureReplacedAfterInitializeStopsTheFrames) {
  SetScene({"11", "11"});
  Start();
  Project.Picture().SetSize(3, 2);
  EXPECT_THROW(Generator.RenderFrame(), EQxError);
}

class EmptyPictureTest : public WaveGeneratorTest,
                         public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(EmptyPictureTest, APictureWithoutPixelsIsHarmless) {
  SetScene(GetParam().first, GetParam().second, [](int32_t, int32_t) { return 1; });
  Wave(0).Amplitude = 3;
  Wave(0).Vertical = 1;
  Wave(0).Jitter = 4;
  Project.WeatherParam() = {1, 10, 10, 0, 0, 0};
  Start();
  Generator.SetWeather(true);
  Generator.RenderFrame();
  Generator.RenderFrame();
  EXPECT_EQ(Generator.OutputBitmap().PixelCount(), 0u);
  EXPECT_EQ(Generator.RegionTop(0), 50000);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EmptyPictureTest,
                         ::testing::Values(std::pair{0, 0}, std::pair{4, 0}, std::pair{0, 3}), test::CaseName);

// --- Phase step ---

struct TStepCase {
  int32_t Speed;
  int64_t Step;
};

std::string CaseNameOf(const TStepCase& c) { return "Speed" + test::ValueName(c.Speed); }

class PhaseStepTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TStepCase> {};

TEST_P(PhaseStepTest, StepIsPhaseStepTimesSpeedRoundedHalvesToEven) {
  SetScene({"1"});
  Wave(0).PhaseStep = 15;
  Wave(0).Direction = 1;
  Wave(1).PhaseStep = 15;
  Wave(1).Direction = 0;
  Project.SetSpeed(GetParam().Speed);
  Start();
  EXPECT_EQ(Generator.Phase(0), GetParam().Step);
  EXPECT_EQ(Generator.Phase(1), -GetParam().Step);
  // The generator keeps the speed it was assigned.
  Project.SetSpeed(100);
  Generator.RenderFrame();
  EXPECT_EQ(Generator.Phase(0), 2 * GetParam().Step);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PhaseStepTest,
                         ::testing::Values(TStepCase{10, 2}, TStepCase{30, 4}, TStepCase{50, 8}, TStepCase{100, 15},
                                           TStepCase{500, 75}, TStepCase{0, 0}, TStepCase{-100, -15}), test::CaseName);

// --- Wave shifts ---

struct TShiftCase {
  bool Perspective;
  int32_t Row;
  int32_t Vertical;
  int32_t Horizontal;
};

std::string CaseNameOf(const TShiftCase& c) {
  return (c.Perspective ? "PerspectiveRow" : "FlatRow") + std::to_string(c.Row);
}

class WorkedExampleTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TShiftCase> {};

// Height 100, one region in rows 50 to 99, Amplitude 4, WaveCount 2,
// Period 360, phase 0: k = 2, and at row y the angle is (100 - y) * 7.2.
// With perspective the amplitude climbs by 4/49 and k falls by 0.2/49 per row.
TEST_P(WorkedExampleTest, ShiftsFollowTheCosineOfTheAngle) {
  SetScene(3, 100, [](int32_t, int32_t y) { return y >= 50 ? 1 : 0; });
  Wave(0).Amplitude = 4;
  Wave(0).WaveCount = 2;
  Wave(0).Perspective = GetParam().Perspective;
  Start();
  Generator.RenderFrame();
  EXPECT_EQ(Generator.VerticalShift(0, GetParam().Row), GetParam().Vertical);
  EXPECT_EQ(Generator.HorizontalShift(0, GetParam().Row), GetParam().Horizontal);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WorkedExampleTest,
    ::testing::Values(TShiftCase{false, 50, 4, 4},    // angle 360
                      TShiftCase{false, 60, 1, 1},    // angle 288: 4 cos 288 = 1.24
                      TShiftCase{false, 75, -4, -4},  // angle 180
                      TShiftCase{false, 99, 4, 4},    // angle 7.2 -> 7: 3.97
                      TShiftCase{true, 50, 0, 0},     // a 0.0816, k 1.99592, angle 359
                      TShiftCase{true, 75, -2, -2},   // a 2.122, angle 170.4 -> 170
                      TShiftCase{true, 99, 4, 4}), test::CaseName);   // a 4.082, angle 6.47 -> 6

TEST_F(WaveGeneratorTest, ANegativeAngleKeepsItsSignInTheModulo) {
  SetScene({"1", "1", "1"});
  Wave(0).Amplitude = 10;
  Wave(0).WaveCount = 0;
  Wave(0).Period = 180;
  Wave(0).Direction = 0;
  Wave(0).PhaseStep = 30;
  Start();
  ASSERT_EQ(Generator.Phase(0), -30);
  Generator.RenderFrame();
  // -30 mod 180 is -30: 10 cos(-30) = 8.66, where cos(150) would give -9.
  EXPECT_EQ(Generator.VerticalShift(0, 1), 9);
  EXPECT_EQ(Generator.HorizontalShift(0, 1), 9);
  EXPECT_EQ(Generator.Phase(0), -60);
}

// --- Displacement rules ---

TEST_F(WaveGeneratorTest, AShiftOntoLandLeavesThePixel) {
  // Water in rows 2 to 5; every row shifts by +3 (WaveCount 0, phase 0).
  SetScene({"0000", "0000", "1111", "1111", "1111", "1111", "0000", "0000", "0000", "0000"});
  Wave(0).Amplitude = 3;
  Wave(0).WaveCount = 0;
  Wave(0).Vertical = 1;
  Start();
  Generator.RenderFrame();
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(Generator.Output().Pixel(x, 2), PicturePixel(x, 5));
    for (int32_t y = 3; y < 10; ++y) EXPECT_EQ(Generator.Output().Pixel(x, y), PicturePixel(x, y)) << x << ", " << y;
  }
}

TEST_F(WaveGeneratorTest, ASidewaysShiftOntoLandLeavesThePixel) {
  SetScene({"11110000", "11112222"});
  Wave(0).Amplitude = 3;
  Wave(0).WaveCount = 0;
  Wave(0).Horizontal = 1;
  Wave(1).Amplitude = -2;
  Wave(1).WaveCount = 0;
  Wave(1).Horizontal = 1;
  Start();
  Generator.RenderFrame();
  const TBitmap& out = Generator.Output();
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(out.Pixel(0, y), PicturePixel(3, y));
    for (int32_t x = 1; x < 8; ++x) {
      // Region 2 reads two columns to the left, which is its own water from column 6 on.
      const bool written = y == 1 && x >= 6;
      EXPECT_EQ(out.Pixel(x, y), written ? PicturePixel(x - 2, y) : PicturePixel(x, y)) << x << ", " << y;
    }
  }
}

// All water, Jitter 6, every row shifting by the same v (WaveCount 0).
class OffsetColumnTest : public WaveGeneratorTest {
 protected:
  void StartWithShift(int32_t phase) {
    SetScene(24, 20, [](int32_t, int32_t) { return 1; });
    Wave(0).Amplitude = 2;
    Wave(0).WaveCount = 0;
    Wave(0).Vertical = 1;
    Wave(0).Jitter = 6;
    Wave(0).PhaseStep = phase;
    Start();
    Wave(0).PhaseStep = 0;
    bool someOffset = false;
    for (int32_t x = 0; x < 24; ++x) someOffset |= Generator.ColumnOffset(0, x) >= 2;
    ASSERT_TRUE(someOffset);
    Generator.RenderFrame();
  }
};

// Rows y <= j of a column all land on row 0; the last, y = j, reads row 0 + v.
TEST_F(OffsetColumnTest, TheTopRowKeepsTheWriteOfTheLowestRow) {
  StartWithShift(0);  // v = +2
  for (int32_t x = 0; x < 24; ++x) EXPECT_EQ(Generator.Output().Pixel(x, 0), PicturePixel(x, 2)) << x;
}

// Row d of a column with offset j is written by row d + j, so the lowest j rows keep their pixels.
TEST_F(OffsetColumnTest, TheLowestOffsetRowsKeepTheirPixels) {
  StartWithShift(180);  // v = -2
  for (int32_t x = 0; x < 24; ++x) {
    const int32_t offset = Generator.ColumnOffset(0, x);
    for (int32_t d = 2; d < 20; ++d) {
      const TPixel expected = d + offset < 20 ? PicturePixel(x, d - 2) : PicturePixel(x, d);
      EXPECT_EQ(Generator.Output().Pixel(x, d), expected) << x << ", " << d;
    }
  }
}

struct TStillCase {
  const char* Name;
  int32_t PhaseStep;
  uint8_t Vertical;
  uint8_t Horizontal;
  int32_t Jitter;
  bool StaysPicture;
};

class StillWaterTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TStillCase> {};

TEST_P(StillWaterTest, FramesRepeat) {
  SetScene(30, 40, [](int32_t x, int32_t y) { return y < 8 ? 0 : 1 + (x / 8) % 4; });
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r).Amplitude = 4;
    Wave(r).WaveCount = 3;
    Wave(r).PhaseStep = GetParam().PhaseStep;
    Wave(r).Vertical = GetParam().Vertical;
    Wave(r).Horizontal = GetParam().Horizontal;
    Wave(r).Perspective = 1;
    Wave(r).Jitter = GetParam().Jitter;
  }
  Start();
  Generator.RenderFrame();
  const TBitmap first = Generator.Output();
  Generator.RenderFrame();
  EXPECT_TRUE(SameBitmap(Generator.Output(), first));
  if (GetParam().StaysPicture) {
    EXPECT_TRUE(SameBitmap(Generator.Output(), Project.Picture()));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StillWaterTest,
                         ::testing::Values(TStillCase{"PhaseStepZero", 0, 1, 1, 3, false},
                                           TStillCase{"NoShiftAtAll", 20, 0, 0, 8, true},
                                           TStillCase{"NoShiftNoJitter", 20, 0, 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(WaveGeneratorTest, AMaskWithoutWaterChangesNothing) {
  SetScene(6, 5, [](int32_t, int32_t) { return 0; });
  Project.Mask().SetPixel(2, 2, MaskColors[3] | 0x01000000);
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r).Amplitude = 5;
    Wave(r).Vertical = 1;
    Wave(r).Horizontal = 1;
  }
  Start();
  for (int frame = 0; frame < 3; ++frame) Generator.RenderFrame();
  EXPECT_TRUE(SameBitmap(Generator.Output(), Project.Picture()));
  for (int r = 0; r < kWaveRegionCount; ++r) {
    EXPECT_EQ(Generator.RegionTop(r), 50000);
    EXPECT_EQ(Generator.RegionBottom(r), 0);
  }
}

// --- Period 0 ---

// A record that cannot be rendered (Period 0, as the zero record a region
// gets when the file has none for it) leaves its own region still, its
// phase unchanged; every other region moves.
struct TPeriodZeroCase {
  const char* Name;
  int StillRegion;  // 3 does not occur in the mask
  bool Sideways;
  int32_t Jitter;
};

class PeriodZeroTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TPeriodZeroCase> {
 protected:
  // Land above, then regions 0, 1 and 2 side by side, four columns each.
  void SetStripes() {
    SetScene(12, 12, [](int32_t x, int32_t y) { return y < 2 ? 0 : 1 + x / 4; });
    for (int r = 0; r < kWaveRegionCount; ++r) {
      Wave(r).Amplitude = 3;
      Wave(r).WaveCount = 2;
      Wave(r).PhaseStep = 25;
      Wave(r).Vertical = 1;
      Wave(r).Horizontal = GetParam().Sideways ? 1 : 0;
      Wave(r).Jitter = GetParam().Jitter;
    }
  }

  // Whether some pixel of the region differs from the picture.
  bool RegionMoved(int region) const {
    for (int32_t y = 2; y < 12; ++y) {
      for (int32_t x = 4 * region; x < 4 * region + 4; ++x) {
        if (Generator.Output().Pixel(x, y) != PicturePixel(x, y)) return true;
      }
    }
    return false;
  }
};

TEST_P(PeriodZeroTest, ARecordWithPeriodZeroLeavesOnlyItsRegionStill) {
  const TPeriodZeroCase& c = GetParam();
  SetStripes();
  Wave(c.StillRegion).Period = 0;
  Start();
  std::array<bool, 3> moved{};
  for (int frame = 0; frame < 8; ++frame) {
    Generator.RenderFrame();
    for (int r = 0; r < 3; ++r) moved[r] = moved[r] || RegionMoved(r);
  }
  for (int r = 0; r < kWaveRegionCount; ++r) {
    SCOPED_TRACE(r);
    if (r == c.StillRegion) {
      EXPECT_EQ(Generator.Phase(r), 0);
      EXPECT_FALSE(r < 3 && moved[r]) << "the still region moved";
    } else {
      EXPECT_NE(Generator.Phase(r), 0);
      EXPECT_TRUE(r == 3 || moved[r]) << "a region with a good record stood still";
    }
  }
  // Land never changes.
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(Generator.Output().Pixel(x, y), PicturePixel(x, y));
  }
}

INSTANTIATE_TEST_SUITE_P(Regions, PeriodZeroTest,
                         ::testing::Values(TPeriodZeroCase{"Region0", 0, false, 0}, TPeriodZeroCase{"Region1", 1, false, 0},
                                           TPeriodZeroCase{"Region2", 2, false, 0},
                                           TPeriodZeroCase{"RegionAbsentFromTheMask", 3, false, 0},
                                           TPeriodZeroCase{"Region1SidewaysWithJitter", 1, true, 2},
                                           TPeriodZeroCase{"Region2Sideways", 2, true, 0},
                                           TPeriodZeroCase{"Region0WithJitter", 0, false, 2}),
                         test::CaseName);

// The records are read every frame: one mended to a Period other than 0
// starts its region moving.
TEST_F(WaveGeneratorTest, AStillRegionMovesOnceItsRecordCanBeRendered) {
  SetScene({"00", "11", "11", "11"});
  Wave(0).Amplitude = 1;
  Wave(0).WaveCount = 1;
  Wave(0).PhaseStep = 30;
  Wave(0).Vertical = 1;
  Wave(0).Period = 0;
  Start();
  EXPECT_TRUE(SameBitmap(Generator.Output(), Project.Picture()));
  Generator.RenderFrame();
  EXPECT_EQ(Generator.Phase(0), 0);
  EXPECT_TRUE(SameBitmap(Generator.Output(), Project.Picture()));
  Wave(0).Period = 360;
  Generator.RenderFrame();
  EXPECT_NE(Generator.Phase(0), 0);
}

// --- Phase range ---

int64_t Cycle(int32_t period) { return std::lcm(int64_t{360}, std::abs(int64_t{period})); }

struct TReductionCase {
  int32_t Period;
  int32_t Direction;
  bool Sideways;  // the second region also shifts sideways
};

std::string CaseNameOf(const TReductionCase& c) {
  return "Period" + test::ValueName(c.Period) + "Direction" + test::ValueName(c.Direction) +
         (c.Sideways ? "Sideways" : "");
}

class PhaseReductionTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TReductionCase> {
 protected:
  void SetUp() override {
    SetScene(21, 50, [](int32_t x, int32_t y) { return y < 6 + x % 5 ? 0 : y < 30 ? 1 : 2; });
    for (int r = 0; r < 2; ++r) {
      Wave(r).Amplitude = 4;
      Wave(r).WaveCount = 9;
      Wave(r).Period = GetParam().Period;
      Wave(r).Direction = GetParam().Direction;
      Wave(r).Vertical = 1;
      Wave(r).Horizontal = GetParam().Sideways && r == 1;
      Wave(r).Perspective = 1;
      Wave(r).Jitter = 4;
    }
  }

  // A phase of the given magnitude with the sign its direction gives it.
  int64_t Signed(int64_t magnitude) const { return GetParam().Direction == 0 ? -magnitude : magnitude; }
};

// One generator is stepped across the limit and reduced; the other holds an
// equivalent phase far below it all along. Their frames stay the same.
TEST_P(PhaseReductionTest, AReducedPhaseRendersTheSamePixels) {
  const int64_t cycle = Cycle(GetParam().Period);
  const int32_t step = 1000003;
  Wave(0).PhaseStep = step;
  Wave(1).PhaseStep = step;
  Start();
  TWaveGenerator nearLimit;
  nearLimit.AssignProject(Project);
  nearLimit.Initialize();
  const int64_t start = TWaveGenerator::kPhaseLimit - 5 * int64_t{step} / 2;
  const int64_t small = start % cycle + 50 * cycle;  // same remainder, magnitude beyond any travel
  for (int r = 0; r < 2; ++r) {
    nearLimit.SetPhase(r, Signed(start));
    Generator.SetPhase(r, Signed(small));
  }
  for (int frame = 0; frame < 6; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    RenderAndCompare();
    nearLimit.RenderFrame();
    ASSERT_TRUE(SameBitmap(nearLimit.Output(), Generator.Output()));
    for (int r = 0; r < 2; ++r) {
      EXPECT_LT(std::abs(nearLimit.Phase(r)), TWaveGenerator::kPhaseLimit);
      EXPECT_EQ((nearLimit.Phase(r) - Generator.Phase(r)) % cycle, 0);
      EXPECT_EQ(nearLimit.Phase(r) > 0, GetParam().Direction != 0);
    }
  }
  // The limit was crossed, so the phase was brought back.
  EXPECT_LT(std::abs(nearLimit.Phase(0)), std::abs(start));
}

INSTANTIATE_TEST_SUITE_P(Periods, PhaseReductionTest,
                         ::testing::Values(TReductionCase{360, 1, false}, TReductionCase{360, 0, true},
                                           TReductionCase{180, 1, false}, TReductionCase{7, 0, false},
                                           TReductionCase{-90, 1, true}, TReductionCase{1000, 0, false}), test::CaseName);

// At row 1 of 2 with WaveCount 1 and Period 13 the travel is 6.4999999999999991
// in double. Added to a phase near the limit in double it would round to
// 7; the angle must be the phase plus 6 at any phase, or reducing the phase
// would change pixels.
TEST_F(WaveGeneratorTest, AnAngleNearATieRoundsAlikeAtEveryPhase) {
  SetScene({"0", "1"});
  Wave(0).Amplitude = 1000;
  Wave(0).WaveCount = 1;
  Wave(0).Period = 13;
  Wave(0).Vertical = 1;
  Start();
  const int64_t large = TWaveGenerator::kPhaseLimit - 12345;  // odd, so the rounding sees the tie
  const int64_t small = large % Cycle(13) + 100 * Cycle(13);
  for (const int64_t phase : {large, small}) {
    SCOPED_TRACE(phase);
    Generator.SetPhase(0, phase);
    Generator.RenderFrame();
    // (phase + 6) mod 13 = 4 for both: 1000 cos 4 = 997.6; an angle of one more would give 996.
    EXPECT_EQ(Generator.VerticalShift(0, 1), 998);
  }
}

TEST_F(WaveGeneratorTest, SetPhaseRejectsPhasesOutsideTheKeptRange) {
  SetScene({"1"});
  Start();
  EXPECT_THROW(Generator.SetPhase(0, TWaveGenerator::kPhaseLimit), ERangeError);
  EXPECT_THROW(Generator.SetPhase(0, -TWaveGenerator::kPhaseLimit), ERangeError);
  EXPECT_THROW(Generator.SetPhase(4, 0), ERangeError);
  Generator.SetPhase(0, TWaveGenerator::kPhaseLimit - 1);
  EXPECT_EQ(Generator.Phase(0), TWaveGenerator::kPhaseLimit - 1);
}

struct TExtremeCase {
  const char* Name;
  TWaveParam Wave;
  int32_t Speed;
};

class ExtremeRecordTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TExtremeCase> {};

// Records from a file can hold any value: every frame stays defined and the
// phases in range.
TEST_P(ExtremeRecordTest, FramesStayDefined) {
  SetScene({"00120", "11221", "12341", "44444"});
  for (int r = 0; r < kWaveRegionCount; ++r) Wave(r) = GetParam().Wave;
  Project.SetSpeed(GetParam().Speed);
  Start();
  for (int frame = 0; frame < 20; ++frame) {
    Generator.RenderFrame();
    for (int r = 0; r < kWaveRegionCount; ++r) EXPECT_LT(std::abs(Generator.Phase(r)), TWaveGenerator::kPhaseLimit);
  }
}

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Records, ExtremeRecordTest,
    ::testing::Values(
        TExtremeCase{"Largest", {kMax32, kMax32, kMax32, 1, 1, 1, 1, 0, kMax32, kMax32, 0}, kMax32},
        TExtremeCase{"Smallest", {kMin32, kMin32, kMin32, 0, 1, 1, 1, 0, kMin32, kMin32, 0}, kMax32},
        TExtremeCase{"PeriodMinusOne", {kMax32, 9, kMin32, 1, 1, 1, 0, 0, -1, 3, 0}, kMin32},
        TExtremeCase{"PeriodOne", {300, kMin32, kMax32, 0, 0, 1, 1, 0, 1, 40, 0}, 7}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- Weather ---

TEST_F(WaveGeneratorTest, AWeatherKindWithoutEffectCopiesTheOutput) {
  SetScene(12, 10, [](int32_t x, int32_t y) { return y < 3 ? 0 : 1 + x % 2; });
  Wave(0).Amplitude = 3;
  Wave(0).WaveCount = 4;
  Wave(0).PhaseStep = 20;
  Wave(0).Vertical = 1;
  Project.WeatherParam().Kind = 3;
  Start();
  Generator.SetWeather(true);
  ASSERT_NE(Generator.WeatherFrame(), nullptr);
  EXPECT_EQ(&Generator.OutputBitmap(), Generator.WeatherFrame());
  EXPECT_EQ(Generator.Snow(), nullptr);
  EXPECT_EQ(Generator.Rain(), nullptr);
  for (int frame = 0; frame < 3; ++frame) {
    Generator.RenderFrame();
    EXPECT_TRUE(SameBitmap(*Generator.WeatherFrame(), Generator.Output()));
  }
}

TEST_F(WaveGeneratorTest, WeatherOffReleasesTheFrameAndTheEffect) {
  SetScene({"000", "111"});
  Project.WeatherParam().Kind = 1;
  Project.WeatherParam().Count = 5;
  Start();
  Generator.SetWeather(true);
  EXPECT_NE(Generator.Snow(), nullptr);
  EXPECT_TRUE(Generator.WeatherOn());
  Generator.SetWeather(false);
  EXPECT_FALSE(Generator.WeatherOn());
  EXPECT_EQ(Generator.WeatherFrame(), nullptr);
  EXPECT_EQ(Generator.Snow(), nullptr);
  EXPECT_EQ(&Generator.OutputBitmap(), &Generator.Output());
  Generator.RenderFrame();
}

// Start is the whole start on a project: the weather follows its record.
TEST_F(WaveGeneratorTest, StartTurnsTheWeatherOnOnlyWhenTheRecordHasAKind) {
  SetScene({"000", "111"});
  for (const int32_t kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    Project.WeatherParam().Kind = kind;
    Project.WeatherParam().Count = 5;
    Generator.Start(Project);
    EXPECT_EQ(Generator.WeatherOn(), kind > 0);
    EXPECT_EQ(Generator.Snow() != nullptr, kind == 1);
    EXPECT_EQ(Generator.Rain() != nullptr, kind == 2);
    Generator.RenderFrame();
  }
}

TEST_F(WaveGeneratorTest, ANegativeFlakeCountFailsAndLeavesTheWeatherOff) {
  SetScene({"000", "111"});
  Project.WeatherParam().Kind = 1;
  Project.WeatherParam().Count = -1;
  Start();
  EXPECT_THROW(Generator.SetWeather(true), ERangeError);
  EXPECT_FALSE(Generator.WeatherOn());
  EXPECT_EQ(Generator.WeatherFrame(), nullptr);
  EXPECT_EQ(&Generator.OutputBitmap(), &Generator.Output());
}

// The effect steps over a copy of the frame with the record's parameters
// and the generator's speed; the same step done by hand gives the same frame.
TEST_F(WaveGeneratorTest, SnowGetsTheWeatherRecordEveryFrame) {
  SetScene(40, 30, [](int32_t, int32_t y) { return y < 10 ? 0 : 1; });
  Wave(0).Amplitude = 2;
  Wave(0).Vertical = 1;
  Wave(0).PhaseStep = 30;
  Project.WeatherParam() = {1, 25, 3, 0, 0, 0};
  Project.SetSpeed(250);
  Start();
  Generator.SetWeather(true);
  for (int32_t speedIndex : {3, 17}) {
    Project.WeatherParam().SpeedIndex = speedIndex;
    TSnow expected;
    expected.Flakes() = Generator.Snow()->Flakes();
    Randomize();
    Generator.RenderFrame();
    TBitmap frame = Generator.Output();
    expected.SetBitmap(&frame);
    expected.SetSpeedIndex(speedIndex);
    expected.SetSpeedPercent(250);
    Randomize();
    expected.Step();
    EXPECT_TRUE(SameBitmap(*Generator.WeatherFrame(), frame));
    ASSERT_EQ(Generator.Snow()->Flakes().size(), expected.Flakes().size());
    for (size_t i = 0; i < expected.Flakes().size(); ++i) {
      EXPECT_EQ(Generator.Snow()->Flakes()[i].Y, expected.Flakes()[i].Y);
    }
  }
}

TEST_F(WaveGeneratorTest, RainGetsTheWeatherRecordEveryFrame) {
  SetScene(40, 30, [](int32_t, int32_t y) { return y < 10 ? 0 : 1; });
  Project.WeatherParam() = {2, 30, 12, 60, 25, 0};
  Project.SetSpeed(80);
  Start();
  Generator.SetWeather(true);
  for (int32_t angle : {60, 120}) {
    Project.WeatherParam().Angle = angle;
    TRain expected;
    expected.Drops() = Generator.Rain()->Drops();
    Randomize();
    Generator.RenderFrame();
    TBitmap frame = Generator.Output();
    expected.SetBitmap(&frame);
    expected.SetSpeedIndex(12);
    expected.SetSpeedPercent(80);
    expected.SetDropLength(25);
    expected.SetAngle(180 - angle);
    Randomize();
    expected.Step();
    EXPECT_TRUE(SameBitmap(*Generator.WeatherFrame(), frame));
    ASSERT_EQ(Generator.Rain()->Drops().size(), expected.Drops().size());
    for (size_t i = 0; i < expected.Drops().size(); ++i) {
      EXPECT_EQ(Generator.Rain()->Drops()[i].X, expected.Drops()[i].X);
    }
  }
}

// --- Repeated set-up ---

class TCountingSeedSource : public ISeedSource {
 public:
  TCountingSeedSource() { SetSeedSource(this); }
  ~TCountingSeedSource() override { SetSeedSource(nullptr); }
  uint32_t NextSeed() override { return ++Seed_; }

 private:
  uint32_t Seed_ = 0;
};

TEST_F(WaveGeneratorTest, RepeatingTheSetUpDrawsNewOffsetsAndRestartsThePhases) {
  TCountingSeedSource seeds;
  SetScene(64, 4, [](int32_t, int32_t) { return 1; });
  Wave(0).Jitter = 16;
  Wave(0).PhaseStep = 10;
  Wave(0).Direction = 1;
  Project.WeatherParam().Kind = 2;
  Project.WeatherParam().Count = 10;
  Start();
  Generator.SetWeather(true);
  for (int frame = 0; frame < 3; ++frame) Generator.RenderFrame();
  ASSERT_EQ(Generator.Phase(0), 40);
  const TOffsets first = Offsets();
  Start();
  Generator.SetWeather(true);
  EXPECT_EQ(Generator.Phase(0), 10);
  EXPECT_NE(Offsets(), first);
  EXPECT_TRUE(SameBitmap(Generator.Output(), Project.Picture()));
  EXPECT_NE(Generator.Rain(), nullptr);
}

// --- Whole frames against the plain rendering ---

// Masks of several kinds: shores that wander from column to column with
// islands in them, vertical stripes, pixel noise (too ragged to prepare),
// and thin bands.
TBitmap RandomMask(std::mt19937& random, int32_t width, int32_t height, int kind) {
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  TBitmap mask(width, height);
  std::vector<int> codes(static_cast<size_t>(width) * height, 0);
  auto code = [&](int32_t x, int32_t y) -> int& { return codes[static_cast<size_t>(y) * width + x]; };
  if (kind == 0 || kind == 3) {
    int32_t shore = uniform(0, height / 2);
    int32_t second = uniform(height / 3, height);
    const int upper = uniform(1, 4);
    const int lower = uniform(0, 4);
    for (int32_t x = 0; x < width; ++x) {
      shore = std::clamp(shore + uniform(-2, 2), 0, height);
      second = std::clamp(second + uniform(-2, 2), shore, height);
      for (int32_t y = 0; y < height; ++y) code(x, y) = y < shore ? 0 : y < second ? upper : lower;
    }
    for (int islands = uniform(0, kind == 0 ? 5 : 12); islands > 0; --islands) {
      const int32_t x0 = uniform(0, width - 1), y0 = uniform(0, height - 1);
      const int32_t x1 = std::min(width, x0 + uniform(1, kind == 0 ? 12 : 2));
      const int32_t y1 = std::min(height, y0 + uniform(1, kind == 0 ? 12 : 2));
      const int island = uniform(0, 4);
      for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) code(x, y) = island;
      }
    }
  } else if (kind == 1) {
    const int32_t stripe = uniform(1, std::max(1, width / 3));
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) code(x, y) = 1 + (x / stripe) % 4;
    }
  } else {
    for (int& c : codes) c = uniform(0, 2) == 0 ? 0 : uniform(1, 4);
  }
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) mask.SetPixel(x, y, CodeToColor(code(x, y)));
  }
  if (width * height > 4) mask.SetPixel(uniform(0, width - 1), uniform(0, height - 1), MaskColors[1] | 0x80000000);
  return mask;
}

TWaveParam RandomWave(std::mt19937& random) {
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  auto pick = [&](std::initializer_list<int32_t> values) { return values.begin()[uniform(0, int(values.size()) - 1)]; };
  TWaveParam wave;
  wave.Amplitude = uniform(-3, 9);
  wave.WaveCount = uniform(-4, 20);
  wave.PhaseStep = uniform(-40, 40);
  wave.Direction = pick({0, 1, 3});
  wave.Horizontal = uniform(0, 3) == 0;
  wave.Vertical = uniform(0, 4) != 0;
  wave.Perspective = static_cast<uint8_t>(uniform(0, 1));
  wave.Period = pick({360, 360, 180, 90, 7, -360, 720, 1000, 1, -45});
  wave.Jitter = pick({0, 0, 1, 2, 3, 5, 8, 12, 31, 33, 40});
  return wave;
}

class RandomSceneTest : public WaveGeneratorTest, public ::testing::WithParamInterface<int> {};

TEST_P(RandomSceneTest, FramesMatchThePlainRendering) {
  std::mt19937 random(static_cast<uint32_t>(GetParam()));
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int32_t width = uniform(0, 5) == 0 ? uniform(1, 4) : uniform(5, uniform(0, 2) == 0 ? 200 : 70);
  const int32_t height = uniform(0, 5) == 0 ? uniform(1, 4) : uniform(5, 90);
  const int kind = GetParam() % 4;
  SetScene(width, height, [](int32_t, int32_t) { return 0; });
  Project.Mask() = RandomMask(random, width, height, kind);
  // A few scenes shift nowhere sideways, the case the generator prepares for.
  const bool upright = GetParam() % 3 != 0;
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r) = RandomWave(random);
    if (upright) Wave(r).Horizontal = 0;
  }
  Project.SetSpeed(std::initializer_list<int32_t>{10, 100, 100, 250}.begin()[uniform(0, 3)]);
  std::ostringstream scene;
  scene << width << " x " << height << ", mask kind " << kind << ", speed " << Project.Speed();
  for (int r = 0; r < kWaveRegionCount; ++r) {
    const TWaveParam& w = Wave(r);
    scene << "\n  region " << r << ": A " << w.Amplitude << " n " << w.WaveCount << " step " << w.PhaseStep << " dir "
          << w.Direction << " h " << int(w.Horizontal) << " v " << int(w.Vertical) << " p " << int(w.Perspective)
          << " period " << w.Period << " jitter " << w.Jitter;
  }
  SCOPED_TRACE(scene.str());
  Start();
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    // Records may change between frames: a larger wave than prepared for.
    if (frame == 3) Wave(uniform(0, 3)).Amplitude += 20;
    const TPhases before = Phases();
    RenderAndCompare();
    for (int r = 0; r < kWaveRegionCount; ++r) {
      const int64_t step = RoundToInt64(Wave(r).PhaseStep * (Project.Speed() / 100.0));
      EXPECT_EQ(Generator.Phase(r), before[r] + (Wave(r).Direction == 0 ? -step : step));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSceneTest, ::testing::Range(0, 60), test::CaseName);

// Scenes fitted to a larger screen, as the saver shows them: most mask rows
// repeat the one above, and the shores step by several pixels at a time.
class FittedSceneTest : public WaveGeneratorTest, public ::testing::WithParamInterface<int> {};

TEST_P(FittedSceneTest, FramesMatchThePlainRendering) {
  std::mt19937 random(static_cast<uint32_t>(1000 + GetParam()));
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int32_t width = uniform(8, 60);
  const int32_t height = uniform(8, 40);
  SetScene(width, height, [](int32_t, int32_t) { return 0; });
  Project.Mask() = RandomMask(random, width, height, GetParam() % 2 == 0 ? 0 : 3);
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r) = RandomWave(random);
    Wave(r).Horizontal = 0;
    Wave(r).Jitter = std::initializer_list<int32_t>{0, 0, 2, 5}.begin()[uniform(0, 3)];
  }
  FitPicture(false, Project, width * uniform(2, 5) + uniform(0, 3), height * uniform(2, 5) + uniform(0, 3));
  SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + " fitted to " +
               std::to_string(Project.Picture().Width()) + " x " + std::to_string(Project.Picture().Height()));
  Start();
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    RenderAndCompare();
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, FittedSceneTest, ::testing::Range(0, 16), test::CaseName);

// The scene of the benchmarks in small: all water, four vertical stripes,
// the typical record, with and without jitter.
class StripeSceneTest : public WaveGeneratorTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(StripeSceneTest, FramesMatchThePlainRendering) {
  SetScene(320, 120, [](int32_t x, int32_t) { return 1 + x / 80; });
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r) = {5, 9, 15, 1, 0, 1, 1, 0, 360, GetParam(), 0};
  }
  Start();
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    RenderAndCompare();
  }
}

INSTANTIATE_TEST_SUITE_P(Jitters, StripeSceneTest, ::testing::Values(0, 8, 20, 64), test::CaseName);

// Jittered stripes whose runs start anywhere in a vector's width and end
// before a whole one; a steep wave gives a row's offsets more source rows
// than one pass over the run takes; Jitter 32 uses every offset bit.
struct TJitteredStripeCase {
  const char* Name;
  int32_t Width;
  int32_t Stripe;
  int32_t Amplitude;
  int32_t Jitter;
};

class JitteredStripeTest : public WaveGeneratorTest, public ::testing::WithParamInterface<TJitteredStripeCase> {};

TEST_P(JitteredStripeTest, FramesMatchThePlainRendering) {
  const TJitteredStripeCase& c = GetParam();
  SetScene(c.Width, 96, [&c](int32_t x, int32_t) { return 1 + (x / c.Stripe) % 4; });
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r) = {c.Amplitude, 9, 15, 1, 0, 1, 1, 0, 360, c.Jitter, 0};
  }
  Start();
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    RenderAndCompare();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JitteredStripeTest,
                         ::testing::Values(TJitteredStripeCase{"OddRunsJitter8", 301, 75, 5, 8},
                                           TJitteredStripeCase{"OddRunsSteepWaveJitter8", 301, 75, 12, 8},
                                           TJitteredStripeCase{"SteepWaveJitter32", 256, 64, 12, 32},
                                           TJitteredStripeCase{"ShortRunsJitter5", 200, 13, 5, 5}),
                         test::CaseName);

// The jittered stripes rendered into borrowed memory whose rows all start
// the same number of pixels past a 32-byte boundary: the streamed runs
// begin on whatever boundary the memory gives them.
class JitterPlacementTest : public WaveGeneratorTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(JitterPlacementTest, FramesMatchThePlainRendering) {
  constexpr int32_t kWidth = 301;
  constexpr int32_t kPitch = 304;
  SetScene(kWidth, 96, [](int32_t x, int32_t) { return 1 + (x / 75) % 4; });
  for (int r = 0; r < kWaveRegionCount; ++r) {
    Wave(r) = {5, 9, 15, 1, 0, 1, 1, 0, 360, 8, 0};
  }
  Start();
  std::vector<TPixel> memory(static_cast<size_t>(kPitch) * 96 + 8);
  TPixel* first = memory.data();
  while (reinterpret_cast<uintptr_t>(first) % 32 != 0) ++first;
  Generator.RenderInto(TBitmap::View(first + GetParam(), kWidth, 96, kPitch));
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    RenderAndCompare();
  }
}

INSTANTIATE_TEST_SUITE_P(PixelsPastALine, JitterPlacementTest, ::testing::Range(0, 8), test::CaseName);

// --- Rendering in place ---

// A weather scene with land above and between two waters; snow (kind 1)
// or rain (kind 2).
class InPlaceTest : public WaveGeneratorTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUpScene() {
    SetScene(48, 36, [](int32_t x, int32_t y) { return y < 12 ? 0 : y < 20 ? 1 : y < 24 ? 0 : 2 + x % 2; });
    for (int r = 0; r < 3; ++r) {
      Wave(r).Amplitude = 3;
      Wave(r).WaveCount = 2;
      Wave(r).PhaseStep = 25;
      Wave(r).Vertical = 1;
    }
    Wave(2).Horizontal = 1;
    Project.WeatherParam() = {GetParam(), 60, 10, 60, 20, 0};
  }

  std::vector<TBitmap> RenderFrames(int count) {
    std::vector<TBitmap> frames;
    for (int frame = 0; frame < count; ++frame) {
      Generator.RenderFrame();
      frames.push_back(Generator.OutputBitmap());
    }
    return frames;
  }
};

// The frames rendered into someone else's memory, rows farther apart than
// the width, are the frames rendered in the generator's own; nothing
// beside the rows is written.
TEST_P(InPlaceTest, FramesInBorrowedMemoryEqualThoseInItsOwn) {
  SetUpScene();
  Start();
  Generator.SetWeather(true);
  const std::vector<TBitmap> own = RenderFrames(12);

  constexpr TPixel kGap = 0xA5A5A5A5;
  const int32_t pitch = 48 + 5;
  std::vector<TPixel> memory(static_cast<size_t>(pitch) * 36, kGap);
  Generator.SetWeather(false);  // the same start as the first run's
  Start();
  Generator.SetWeather(true);
  Generator.RenderInto(TBitmap::View(memory.data(), 48, 36, pitch));
  EXPECT_FALSE(Generator.RendersIntoOwnMemory());
  EXPECT_TRUE(SameBitmap(Generator.OutputBitmap(), Project.Picture()));
  const std::vector<TBitmap> borrowed = RenderFrames(12);
  for (size_t frame = 0; frame < own.size(); ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(SameBitmap(borrowed[frame], own[frame]));
  }
  EXPECT_EQ(Generator.OutputBitmap().Data(), memory.data());
  for (size_t i = 0; i < memory.size(); ++i) {
    if (static_cast<int32_t>(i % pitch) >= 48) {
      ASSERT_EQ(memory[i], kGap) << i;
    }
  }
}

// Between one frame and the next only rows the generator names differ;
// it names land rows only where weather was.
TEST_P(InPlaceTest, OnlyTheChangedRowsDiffer) {
  SetUpScene();
  Start();
  Generator.SetWeather(true);
  TBitmap previous = Generator.OutputBitmap();
  int landRowsNamed = 0;
  for (int frame = 0; frame < 15; ++frame) {
    Generator.RenderFrame();
    const TBitmap& current = Generator.OutputBitmap();
    std::vector<bool> named(36, false);
    for (const TRowBand& band : Generator.ChangedRows()) {
      ASSERT_LT(band.Top, band.Bottom);
      for (int32_t y = band.Top; y < band.Bottom; ++y) named[static_cast<size_t>(y)] = true;
    }
    for (int32_t y = 0; y < 36; ++y) {
      const bool water = (y >= 12 && y < 20) || y >= 24;
      if (!water && named[static_cast<size_t>(y)]) ++landRowsNamed;
      const bool differs = !std::equal(current.Row(y), current.Row(y) + 48, previous.Row(y));
      if (differs) {
        EXPECT_TRUE(named[static_cast<size_t>(y)]) << "frame " << frame << " row " << y;
      }
    }
    previous = current;
  }
  EXPECT_GT(landRowsNamed, 0);
}

// The changed rectangles hold every pixel that differs from the frame
// before, within the list's bound.
TEST_P(InPlaceTest, OnlyTheChangedRectsDiffer) {
  SetUpScene();
  Start();
  Generator.SetWeather(true);
  TBitmap previous = Generator.OutputBitmap();
  for (int frame = 0; frame < 15; ++frame) {
    Generator.RenderFrame();
    const TBitmap& current = Generator.OutputBitmap();
    const std::vector<TFrameRect>& rects = Generator.ChangedRects();
    ASSERT_LE(rects.size(), TChangedRects::kMaxRects);
    for (int32_t y = 0; y < 36; ++y) {
      for (int32_t x = 0; x < 48; ++x) {
        const bool named =
            std::any_of(rects.begin(), rects.end(), [&](const TFrameRect& r) { return r.Contains(x, y); });
        if (current.Pixel(x, y) != previous.Pixel(x, y)) {
          EXPECT_TRUE(named) << "frame " << frame << " pixel " << x << ", " << y;
        }
      }
    }
    previous = current;
  }
}

INSTANTIATE_TEST_SUITE_P(Weather, InPlaceTest, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? std::string("Snow") : std::string("Rain"); });

TEST_F(WaveGeneratorTest, WithoutWeatherTheChangedRowsAreTheWaterRows) {
  SetScene({"000", "111", "000", "000", "202", "000"});
  Wave(0).Amplitude = 1;
  Start();
  Generator.RenderFrame();
  EXPECT_EQ(Generator.ChangedRows(), (std::vector<TRowBand>{{1, 2}, {4, 5}}));
}

// A region whose shifts stay (a phase step of 0) is rendered once into new
// memory and then left alone: its rows are neither written nor named,
// while the moving region's rows are.
TEST_F(WaveGeneratorTest, RowsWhoseShiftsStayAreNeitherWrittenNorNamed) {
  SetScene(12, 20, [](int32_t, int32_t y) { return y < 4 ? 0 : y < 10 ? 1 : y < 12 ? 0 : 2; });
  for (int r = 0; r < 2; ++r) {
    Wave(r).Amplitude = 3;
    Wave(r).WaveCount = 2;
    Wave(r).Vertical = 1;
  }
  Wave(0).PhaseStep = 0;
  Wave(1).PhaseStep = 40;
  Start();
  Generator.RenderFrame();
  EXPECT_EQ(Generator.ChangedRows(), (std::vector<TRowBand>{{4, 10}, {12, 20}}));
  constexpr TPixel kMarker = 0x12345678;
  Generator.OutputBitmap().SetPixel(5, 6, kMarker);
  for (int frame = 0; frame < 6; ++frame) {
    Generator.RenderFrame();
    for (const TRowBand& band : Generator.ChangedRows()) {
      EXPECT_GE(band.Top, 12) << "frame " << frame;
    }
  }
  EXPECT_EQ(Generator.OutputBitmap().Pixel(5, 6), kMarker);
}

// What the owner may change between frames: rows left alone because
// their shifts stayed still equal the plain rendering of every frame.
enum class TChangeBetweenFrames { VerticalOff, HorizontalOn, PhaseSetBack, Speed, LargerWave };

class ChangeBetweenFramesTest : public WaveGeneratorTest,
                                public ::testing::WithParamInterface<TChangeBetweenFrames> {};

TEST_P(ChangeBetweenFramesTest, FramesMatchThePlainRendering) {
  SetScene(40, 36, [](int32_t x, int32_t y) { return y < 6 ? 0 : y < 20 ? 1 + (x >= 30) : 3; });
  for (int r = 0; r < 3; ++r) {
    Wave(r) = {4, 3, 20, 1, 0, 1, 1, 0, 360, r == 2 ? 3 : 0, 0};
  }
  Start();
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    if (frame == 4) {
      switch (GetParam()) {
        case TChangeBetweenFrames::VerticalOff: Wave(0).Vertical = 0; break;
        case TChangeBetweenFrames::HorizontalOn: Wave(1).Horizontal = 1; break;
        case TChangeBetweenFrames::PhaseSetBack: Generator.SetPhase(0, 0); break;
        case TChangeBetweenFrames::Speed: Project.SetSpeed(35); break;
        case TChangeBetweenFrames::LargerWave: Wave(0).Amplitude = 40; break;
      }
    }
    RenderAndCompare();
  }
}

std::string ChangeName(const ::testing::TestParamInfo<TChangeBetweenFrames>& info) {
  switch (info.param) {
    case TChangeBetweenFrames::VerticalOff: return "VerticalOff";
    case TChangeBetweenFrames::HorizontalOn: return "HorizontalOn";
    case TChangeBetweenFrames::PhaseSetBack: return "PhaseSetBack";
    case TChangeBetweenFrames::Speed: return "Speed";
    case TChangeBetweenFrames::LargerWave: return "LargerWave";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeBetweenFramesTest,
                         ::testing::Values(TChangeBetweenFrames::VerticalOff, TChangeBetweenFrames::HorizontalOn,
                                           TChangeBetweenFrames::PhaseSetBack, TChangeBetweenFrames::Speed,
                                           TChangeBetweenFrames::LargerWave),
                         ChangeName);

TEST_F(WaveGeneratorTest, RenderIntoRefusesAnotherSizeAndKeepsItsFrame) {
  SetScene({"000", "111"});
  std::vector<TPixel> memory(16, 0);
  EXPECT_THROW(Generator.RenderInto(TBitmap::View(memory.data(), 3, 2, 3)), EQxError);  // not ready
  Start();
  const TPixel* own = Generator.OutputBitmap().Data();
  EXPECT_THROW(Generator.RenderInto(TBitmap::View(memory.data(), 4, 2, 4)), EQxError);
  EXPECT_EQ(Generator.OutputBitmap().Data(), own);
  Generator.RenderInto(TBitmap::View(memory.data(), 3, 2, 3));
  Generator.RenderFrame();
  // Back to memory of its own, which starts as the picture.
  Generator.RenderInto(TBitmap());
  EXPECT_TRUE(Generator.RendersIntoOwnMemory());
  EXPECT_TRUE(SameBitmap(Generator.OutputBitmap(), Project.Picture()));
  Generator.RenderFrame();
}

}  // namespace
}  // namespace qx
