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

// Draws inside a scope come from the lent generator, which keeps its
// progress; the process-wide one goes on as if nothing had been drawn, also
// when an error leaves the scope.
TEST(Random, AScopeLendsItsOwnGeneratorAndTakesItBack) {
  test::TScopedSeed seed(7);
  TRandom reference(99);
  const int32_t lentFirst = reference.Next(1000000);
  const int32_t lentSecond = reference.Next(1000000);

  TRandom own(99);
  {
    const TRandomScope scope(own);
    EXPECT_EQ(Random(1000000), lentFirst);
  }
  try {
    const TRandomScope scope(own);
    EXPECT_EQ(Random(1000000), lentSecond);
    throw 1;
  } catch (int) {
  }
  Randomize();
  const int32_t outsideFirst = Random(1000000);
  Randomize();
  {
    const TRandomScope scope(own);
    Random(1000000);
  }
  EXPECT_EQ(Random(1000000), outsideFirst);
}

}  // namespace
}  // namespace qx
