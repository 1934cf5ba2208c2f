#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "common/uArrayMemory.h"
#include "common/uSceneBitmap.h"

namespace {

struct TAdvised {
  void* Data;
  size_t Bytes;
};
std::vector<TAdvised> Advised;

void RecordAdvice(void* data, size_t bytes) { Advised.push_back({data, bytes}); }

class LargeArrayAdvice : public ::testing::Test {
 protected:
  void SetUp() override {
    Advised.clear();
    qx::SetLargeArrayAdvice(&RecordAdvice);
  }
  void TearDown() override { qx::SetLargeArrayAdvice(nullptr); }
};

TEST_F(LargeArrayAdvice, ALargeBitmapIsAdvisedOnceWithAllItsPixels) {
  const qx::TBitmap frame(1024, 1024);
  ASSERT_EQ(Advised.size(), 1u);
  EXPECT_EQ(Advised[0].Data, frame.Data());
  EXPECT_EQ(Advised[0].Bytes, size_t{1024} * 1024 * sizeof(qx::TPixel));
}

TEST_F(LargeArrayAdvice, SmallArraysAreNotAdvised) {
  const qx::TBitmap thumbnail(80, 60);
  // One byte short of large.
  std::vector<char, qx::TNoInitAllocator<char>> almost(qx::kLargeArrayBytes - 1);
  EXPECT_TRUE(Advised.empty());
}

TEST_F(LargeArrayAdvice, WithoutAdviceNothingIsCalled) {
  qx::SetLargeArrayAdvice(nullptr);
  const qx::TBitmap frame(1024, 1024);
  EXPECT_TRUE(Advised.empty());
}

}  // namespace
