// Which rows a frame must write again, from how the shifts changed since
// the frame in memory was rendered.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "render/uStaleRows.h"
#include "render/uWaveDisplacement.h"
#include "scene/uRegionMask.h"

namespace qx {
namespace {

// Eight rows: land, region 0 in rows 1 to 4, land, region 1 in rows 6 and 7;
// row 3 also holds region 1 at its right end.
const std::vector<std::string> kMask = {"0000", "1111", "1111", "1112", "1111", "0000", "2222", "2222"};
constexpr int32_t kRows = 8;

using TRowFlags = std::vector<int>;

class StaleRowsTest : public ::testing::Test {
 protected:
  StaleRowsTest() {
    TBitmap mask(4, kRows, 0);
    for (int32_t y = 0; y < kRows; ++y) {
      for (int32_t x = 0; x < 4; ++x) mask.SetPixel(x, y, CodeToColor(kMask[y][x] - '0'));
    }
    Map.Build(mask);
    for (auto& shifts : Vertical) shifts.assign(kRows, 0);
    for (auto& shifts : Horizontal) shifts.assign(kRows, 0);
  }

  void Reset(int32_t reach0, int32_t reach1) { Stale.Reset(Map, {reach0, reach1, 0, 0}); }

  void Take() {
    TStaleRows::TShifts vertical{};
    TStaleRows::TShifts horizontal{};
    for (size_t r = 0; r < kWaveRegionCount; ++r) {
      vertical[r] = Vertical[r].data();
      horizontal[r] = Horizontal[r].data();
    }
    Stale.Take(vertical, horizontal);
  }

  TRowFlags RegionRows(size_t region) const {
    const uint8_t* rows = Stale.RegionRows(region);
    return TRowFlags(rows, rows + kRows);
  }
  TRowFlags Rows() const { return TRowFlags(Stale.Rows().begin(), Stale.Rows().end()); }
  TRowFlags Writers() const {
    TRowFlags writers;
    for (int32_t y = 0; y < kRows; ++y) writers.push_back(Stale.WriterNeeded(y) ? 1 : 0);
    return writers;
  }

  TRegionMap Map;
  TStaleRows Stale;
  std::array<std::vector<int32_t>, kWaveRegionCount> Vertical;
  std::array<std::vector<int32_t>, kWaveRegionCount> Horizontal;
};

TEST_F(StaleRowsTest, EveryWaterRowIsStaleFirstAndAfterTheFrameIsForgotten) {
  Reset(0, 0);
  Take();
  EXPECT_EQ(Rows(), (TRowFlags{0, 1, 1, 1, 1, 0, 1, 1}));
  Take();
  EXPECT_EQ(Rows(), TRowFlags(kRows, 0)) << "nothing moved";
  EXPECT_EQ(Writers(), TRowFlags(kRows, 0));
  Stale.ForgetFrame();
  Take();
  EXPECT_EQ(Rows(), (TRowFlags{0, 1, 1, 1, 1, 0, 1, 1}));
}

struct TChangeCase {
  std::string Name;
  int32_t Reach;        // region 0's largest column offset
  bool HorizontalShift;  // the change is to the sideways shift
  int32_t Row;          // region 0's row whose shift changes
  TRowFlags Region0;    // region 0's stale rows
  TRowFlags Rows;       // the rows that change
  TRowFlags Writers;    // the source rows that write into them
};

class StaleRowsChangeTest : public StaleRowsTest, public ::testing::WithParamInterface<TChangeCase> {};

// A changed shift makes stale the rows whose offsets reach it: the row
// itself and as many above it as the largest offset, within the region.
TEST_P(StaleRowsChangeTest, AChangedShiftMakesTheRowsThatReachItStale) {
  const TChangeCase& c = GetParam();
  Reset(c.Reach, 0);
  Take();
  (c.HorizontalShift ? Horizontal : Vertical)[0][static_cast<size_t>(c.Row)] = 2;
  Take();
  EXPECT_EQ(RegionRows(0), c.Region0);
  EXPECT_EQ(RegionRows(1), TRowFlags(kRows, 0));
  EXPECT_EQ(Rows(), c.Rows);
  EXPECT_EQ(Writers(), c.Writers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleRowsChangeTest,
    ::testing::Values(
        TChangeCase{"NoOffsets", 0, false, 3, {0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}},
        TChangeCase{"Sideways", 0, true, 2, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0, 0, 0}},
        TChangeCase{"OffsetsOfTwo", 2, false, 4, {0, 0, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 1, 0}},
        TChangeCase{"ReachStopsAtTheBandsTop", 5, false, 2, {0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 1, 1}}),
    [](const auto& info) { return info.param.Name; });

// Region 1's change reaches its band from row 3 on; of those rows, 3, 6
// and 7 hold it and change.
TEST_F(StaleRowsTest, AChangeInOneRegionLeavesTheOthersRowsAlone) {
  Reset(0, 4);
  Take();
  Vertical[1][7] = -1;
  Take();
  EXPECT_EQ(RegionRows(0), TRowFlags(kRows, 0));
  EXPECT_EQ(RegionRows(1), (TRowFlags{0, 0, 0, 1, 1, 1, 1, 1}));
  EXPECT_EQ(Rows(), (TRowFlags{0, 0, 0, 1, 0, 0, 1, 1}));
}

// What a frame took is what the next compares with: a shift that changes
// back is a change again.
TEST_F(StaleRowsTest, TheNextFrameComparesWithTheLastOneTaken) {
  Reset(0, 0);
  Take();
  Vertical[0][1] = 3;
  Take();
  Take();
  EXPECT_EQ(Rows(), TRowFlags(kRows, 0));
  Vertical[0][1] = 0;
  Take();
  EXPECT_EQ(Rows(), (TRowFlags{0, 1, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace qx
