#pragma once
// The seam between the mixer and a sound device. The device pulls: from
// its own thread it asks the source for the next block of interleaved
// 16-bit samples. SDL2 audio and waveOut implement it in the front ends;
// tests use a recording sink that pulls on the test's own thread.

#include <cstddef>
#include <cstdint>

namespace qx {

struct TAudioFormat {
  int32_t SampleRate = 22050;
  int32_t Channels = 2;  // interleaved, 16-bit signed native-endian samples
};

class IAudioSource {
 public:
  virtual ~IAudioSource() = default;
  // Fills frames * Channels samples; called from the device's thread.
  virtual void Render(int16_t* samples, size_t frames) = 0;
};

class IAudioOutput {
 public:
  virtual ~IAudioOutput() = default;
  // Opens the device and starts pulling from source; returns false when
  // there is no device or it refuses the format. The source outlives the
  // opening until Close has returned.
  virtual bool Open(const TAudioFormat& format, IAudioSource& source) = 0;
  // Stops pulling; after it returns the source is never called again.
  virtual void Close() = 0;
};

}  // namespace qx
