#pragma once
// The sound device on Windows.
// Implements: IAudioOutput over the wave output (waveOutOpen in the mixer's
// format), three buffers of about 46 ms refilled from a thread of our own
// that the driver wakes through an event whenever a buffer is done.
// Leaves out: mixing, format conversion and scheduling (the core's mixer
// and sound scheduler). No device, or one that refuses the format: Open
// returns false and the saver stays silent, without a message.

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "sound/uAudioOutput.h"

namespace qx {

class TWin32WaveOut : public IAudioOutput {
 public:
  static constexpr int kBufferCount = 3;
  static constexpr size_t kFramesPerBuffer = 1024;

  TWin32WaveOut() = default;
  ~TWin32WaveOut() override;
  TWin32WaveOut(const TWin32WaveOut&) = delete;
  TWin32WaveOut& operator=(const TWin32WaveOut&) = delete;

  bool Open(const TAudioFormat& format, IAudioSource& source) override;
  void Close() override;

 private:
  void FeedLoop();
  void Fill(int index);

  HWAVEOUT Device_ = nullptr;
  HANDLE BufferDone_ = nullptr;
  IAudioSource* Source_ = nullptr;
  int32_t Channels_ = 2;
  std::array<WAVEHDR, kBufferCount> Headers_{};
  std::array<std::vector<int16_t>, kBufferCount> Buffers_;
  std::atomic<bool> Stopping_{false};
  std::thread Feeder_;
};

}  // namespace qx
