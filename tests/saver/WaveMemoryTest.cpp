#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "WaveBytes.h"
#include "saver/uWaveFile.h"

// Every allocation of this test program goes through here, so that a test
// can see the largest request a decode made.
namespace {
std::atomic<size_t> gLargestRequest{0};

void* Allocate(size_t size) {
  size_t largest = gLargestRequest.load();
  while (size > largest && !gLargestRequest.compare_exchange_weak(largest, size)) {
  }
  return std::malloc(size == 0 ? 1 : size);
}
}  // namespace

void* operator new(size_t size) {
  if (void* memory = Allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, size_t) noexcept { std::free(memory); }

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
    gLargestRequest = 0;
    const TWaveData wave = DecodeWave(c.Bytes, "claim.wav", {22050, 2});
    EXPECT_GT(wave.Frames(), 0u);
    EXPECT_LT(gLargestRequest.load(), size_t{1} << 20);
  }
}

}  // namespace
}  // namespace qx
