#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <set>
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

// The advised array holds the pixels and the few spare bytes of their
// placement.
TEST_F(LargeArrayAdvice, ALargeBitmapIsAdvisedOnceWithAllItsPixels) {
  const qx::TBitmap frame(1024, 1024);
  ASSERT_EQ(Advised.size(), 1u);
  const auto* advised = static_cast<const char*>(Advised[0].Data);
  const auto* pixels = reinterpret_cast<const char*>(frame.Data());
  const size_t bytes = size_t{1024} * 1024 * sizeof(qx::TPixel);
  EXPECT_LE(advised, pixels);
  EXPECT_GE(advised + Advised[0].Bytes, pixels + bytes);
  EXPECT_LE(Advised[0].Bytes, bytes + qx::kPlacementSlack);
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

uintptr_t PageOffset(const void* data) { return reinterpret_cast<uintptr_t>(data) % 4096; }

// Seven placements one after the other start on 64-byte lines inside their
// slack, each at its own offset modulo 512 bytes and none on a page
// boundary; the eighth takes the first one's offset again.
TEST(PlacedStart, SevenArraysInTurnNeverShareAnOffsetModulo512) {
  std::vector<char> memory(qx::kPlacementSlack + 1);
  std::set<uintptr_t> offsets;
  uintptr_t first = 0;
  for (int i = 0; i < 8; ++i) {
    char* data = memory.data() + 1 + i * 3;  // anywhere, not aligned
    const auto* start = static_cast<const char*>(qx::PlacedStart(data));
    ASSERT_GE(start, data);
    ASSERT_LE(start, data + qx::kPlacementSlack);
    EXPECT_EQ(PageOffset(start) % 64, 0u);
    EXPECT_NE(PageOffset(start) % 512, 0u);
    if (i == 0) first = PageOffset(start);
    if (i < 7) {
      offsets.insert(PageOffset(start) % 512);
    } else {
      EXPECT_EQ(PageOffset(start), first);
    }
  }
  EXPECT_EQ(offsets.size(), 7u);
}

// A picture and a frame of a screen's size: both on 64-byte lines, at
// different page offsets modulo 512; their pixels are all there.
TEST(PlacedStart, TwoLargeBitmapsLieOnLinesApartInThePage) {
  qx::TBitmap picture(1920, 1080, 0x00112233);
  qx::TBitmap frame(1920, 1080, 0x00445566);
  EXPECT_EQ(PageOffset(picture.Data()) % 64, 0u);
  EXPECT_EQ(PageOffset(frame.Data()) % 64, 0u);
  EXPECT_NE(PageOffset(picture.Data()) % 512, PageOffset(frame.Data()) % 512);
  EXPECT_EQ(picture.Pixel(1919, 1079), 0x00112233u);
  EXPECT_EQ(frame.Row(1079)[1919], 0x00445566u);
  const qx::TBitmap copy = picture;
  EXPECT_EQ(PageOffset(copy.Data()) % 64, 0u);
  EXPECT_TRUE(copy == picture);
}

}  // namespace
