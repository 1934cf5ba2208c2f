#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "common/uMath.h"

namespace qx {
namespace {

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    double Value;
    int32_t Expected;
  } cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {7.5, 8}, {4.5, 4}, {3.97, 4}, {-3.5, -4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    EXPECT_EQ(RoundToInt32(c.Value), c.Expected);
  }
}

TEST(Rounding, OutOfRangeValuesSaturate) {
  EXPECT_EQ(RoundToInt32(1e12), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(RoundToInt32(-1e12), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(RoundToInt64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

// At the edges of the 64-bit range: the largest doubles below 2^63 are
// integers that are kept, 2^63 and beyond saturate, -2^63 is exact.
TEST(Rounding, TheEdgesOfTheSixtyFourBitRange) {
  const double belowTop = std::nextafter(9223372036854775808.0, 0.0);
  EXPECT_EQ(RoundToInt64(belowTop), int64_t{9223372036854774784});
  EXPECT_EQ(RoundToInt64(9223372036854775808.0), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundToInt64(std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(RoundToInt64(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(RoundToInt64(-std::numeric_limits<double>::infinity()), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(RoundToInt64(4503599627370497.5), int64_t{4503599627370498});  // 2^52 + 1.5 is not a double: 2^52 + 2
  EXPECT_EQ(RoundToInt64(2251799813685248.5), int64_t{2251799813685248});  // 2^51 + 0.5, to even
  EXPECT_EQ(RoundToInt64(-2251799813685249.5), int64_t{-2251799813685250});
}

TEST(CosDeg, TakesDegrees) {
  EXPECT_DOUBLE_EQ(CosDeg(0), 1.0);
  EXPECT_NEAR(CosDeg(90), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(CosDeg(180), -1.0);
  EXPECT_DOUBLE_EQ(CosDeg(-30), CosDeg(30));
}

}  // namespace
}  // namespace qx
