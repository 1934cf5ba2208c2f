#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "SdlHugePages.h"
#include "common/CaseName.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kHuge = 2 * kMiB;

struct TCase {
  const char* Name;
  uintptr_t Data;
  size_t Bytes;
  size_t HugePage;
  uintptr_t Begin;  // Begin == End: no whole extent
  uintptr_t End;
};

class WholeHugePages : public ::testing::TestWithParam<TCase> {};

TEST_P(WholeHugePages, CoverOnlyWholeAlignedExtentsInside) {
  const TCase& c = GetParam();
  const qx::sdl::THugePageExtents extents = qx::sdl::WholeHugePages(c.Data, c.Bytes, c.HugePage);
  if (c.Begin == c.End) {
    EXPECT_EQ(extents.Begin, extents.End);
  } else {
    EXPECT_EQ(extents.Begin, c.Begin);
    EXPECT_EQ(extents.End, c.End);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, WholeHugePages,
    ::testing::Values(TCase{"aligned", 0x40000000, 4 * kMiB, kHuge, 0x40000000, 0x40400000},
                      TCase{"unaligned_start_and_end", 0x40201000, 6 * kMiB, kHuge, 0x40400000, 0x40800000},
                      TCase{"no_whole_extent", 0x40201000, 3 * kMiB, kHuge, 0, 0},
                      TCase{"empty", 0x40000000, 0, kHuge, 0, 0},
                      TCase{"top_of_the_address_space", UINTPTR_MAX - 100, 50, kHuge, 0, 0},
                      TCase{"length_past_the_top", 0x40000000, SIZE_MAX, kHuge, 0, 0},
                      TCase{"no_huge_page_size", 0x40000000, 4 * kMiB, 0, 0, 0}),
    qx::test::CaseName);

}  // namespace
