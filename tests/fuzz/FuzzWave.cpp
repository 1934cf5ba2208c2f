// The WAV reader on a sound file held in memory. The first byte picks the
// output format it converts to, the rest is the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "sound/uWaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr qx::TAudioFormat kFormats[] = {{22050, 2}, {44100, 2}, {11025, 1}, {48000, 6}};
  const qx::TAudioFormat& format = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
  try {
    const qx::TWaveData wave = qx::DecodeWave(std::span<const uint8_t>(data + 1, size - 1), "fuzz.wav", format);
    if (wave.Format.Channels != format.Channels || wave.Samples.size() % static_cast<size_t>(format.Channels) != 0) {
      __builtin_trap();
    }
  } catch (const qx::EWaveFileError&) {
  }
  return 0;
}
