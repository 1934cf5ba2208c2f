#include "common/uLittleEndian.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

TEST(LittleEndian, ReadsTheLowByteFirstWhateverTheHost) {
  const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12};
  EXPECT_EQ(ReadLittleEndian16(bytes), 0x5678u);
  EXPECT_EQ(ReadLittleEndian32(bytes), 0x12345678u);
  EXPECT_EQ(ReadLittleEndianInt32(bytes), 0x12345678);
}

TEST(LittleEndian, SignedValuesAtTheirEnds) {
  const struct {
    const char* Name;
    uint8_t Bytes[4];
    int32_t Int32;
    int32_t Int24;
  } cases[] = {
      {"zero", {0, 0, 0, 0}, 0, 0},
      {"minus one", {0xFF, 0xFF, 0xFF, 0xFF}, -1, -1},
      {"largest", {0xFF, 0xFF, 0x7F, 0x7F}, 0x7F7FFFFF, 0x7FFFFF},
      {"smallest", {0x00, 0x00, 0x80, 0x80}, INT32_MIN + 0x800000, -0x800000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReadLittleEndianInt32(c.Bytes), c.Int32);
    EXPECT_EQ(ReadLittleEndianInt24(c.Bytes), c.Int24);
  }
}

}  // namespace
}  // namespace qx
