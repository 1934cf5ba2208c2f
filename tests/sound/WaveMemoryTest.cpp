#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "WaveBytes.h"
#include "common/AllocationProbe.h"
#include "sound/uWaveFile.h"

namespace qx {
namespace {

using test::Chunk;
using test::FormatBody;
using test::RiffWave;
using test::TBytes;

TEST(WaveMemoryTest, SizesClaimedByTheHeaderAllocateNothingBeyondTheFile) {
  const TBytes samples = test::Samples16(std::vector<int16_t>(500, 1000));
  TBytes riffClaim = RiffWave({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", samples)});
  riffClaim[4] = riffClaim[5] = riffClaim[6] = riffClaim[7] = 0xFF;
  struct TCase {
    const char* Name;
    TBytes Bytes;
  };
  const TCase cases[] = {
      {"data chunk of 4 GB", RiffWave({Chunk("fmt ", FormatBody(1, 1, 8000, 16)), Chunk("data", samples, 0xFFFFFFF0)})},
      {"RIFF of 4 GB", riffClaim},
      {"8 channels of 32-bit float at 384 kHz, 4 GB",
       RiffWave({Chunk("fmt ", FormatBody(3, 8, 384000, 32)), Chunk("data", samples, 0xFFFFFFF0)})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::ResetLargestAllocation();
    const TWaveData wave = DecodeWave(c.Bytes, "claim.wav", {22050, 2});
    EXPECT_GT(wave.Frames(), 0u);
    EXPECT_LT(test::LargestAllocation(), size_t{1} << 20);
  }
}

}  // namespace
}  // namespace qx
