#include <gtest/gtest.h>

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

TEST(CosDeg, TakesDegrees) {
  EXPECT_DOUBLE_EQ(CosDeg(0), 1.0);
  EXPECT_NEAR(CosDeg(90), 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(CosDeg(180), -1.0);
  EXPECT_DOUBLE_EQ(CosDeg(-30), CosDeg(30));
}

}  // namespace
}  // namespace qx
