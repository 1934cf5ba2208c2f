#include <gtest/gtest.h>

#include <set>

#include "common/TestSupport.h"
#include "common/uRandom.h"

namespace qx {
namespace {

TEST(Random, StaysInRangeAndZeroGivesZero) {
  TRandom random(42);
  std::set<int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const int32_t value = random.Next(5);
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 5);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 5u);
  EXPECT_EQ(random.Next(0), 0);
  EXPECT_EQ(random.Next(-3), 0);
  EXPECT_EQ(random.Next(1), 0);
}

TEST(Random, AFixedSeedSourceRepeatsTheSequence) {
  test::TScopedSeed seed(7);
  const int32_t first = Random(1000000);
  const int32_t second = Random(1000000);
  Randomize();
  EXPECT_EQ(Random(1000000), first);
  EXPECT_EQ(Random(1000000), second);
}

}  // namespace
}  // namespace qx
