#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "WaveBytes.h"
#include "common/AllocationProbe.h"
#include "common/TestSupport.h"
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

// A long sound at a high rate shrinks to a small part of its file when it
// is converted to the mix format: 8-bit stereo at 384 kHz is 768,000 bytes
// a second, at 22,050 Hz in 16 bits 88,200. Reading it must not hold the
// file in memory beside what it becomes.
TEST(WaveMemoryTest, ReadingAFileHoldsLittleMoreThanItsDecodedSamples) {
  constexpr uint32_t kRate = 384000;
  constexpr uint32_t kSeconds = 8;
  test::TTempDir dir;
  const std::string path = dir.File("long.wav");
  {
    TBytes samples(static_cast<size_t>(kRate) * kSeconds * 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(128 + (i / 2 % 64) - 32);
    const TBytes file = RiffWave({Chunk("fmt ", FormatBody(1, 2, kRate, 8)), Chunk("data", samples)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
  }
  const size_t fileBytes = size_t{kRate} * kSeconds * 2;
  const size_t outputBytes = size_t{22050} * kSeconds * 2 * sizeof(int16_t);

  const size_t before = test::AllocationInUse();
  test::ResetAllocationPeak();
  const TWaveData wave = ReadWaveFile(path, {22050, 2});
  const size_t peak = test::AllocationPeak() - before;

  EXPECT_EQ(wave.Samples.size() * sizeof(int16_t), outputBytes);
  // The decoded samples and a few blocks of working memory, well below the
  // file's 6 MB on top of them.
  EXPECT_LT(peak, outputBytes + (size_t{2} << 20)) << "peak " << peak << " bytes for a file of " << fileBytes;
}

}  // namespace
}  // namespace qx
