#pragma once
// Sound outputs for tests: one that the test pulls on its own thread, one
// that pulls from a thread of its own as a device would.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/uAudioOutput.h"

namespace qx::test {

// Records what it is asked; Pull renders the next frames the device would play.
class TRecordingAudioOutput : public IAudioOutput {
 public:
  bool Open(const TAudioFormat& format, IAudioSource& source) override;
  void Close() override;

  bool IsOpen() const { return Source_ != nullptr; }
  // The next frames * Format.Channels samples of the source.
  std::vector<int16_t> Pull(size_t frames);

  bool Accept = true;  // false: Open refuses, as with no device
  int OpenCalls = 0;
  int CloseCalls = 0;
  TAudioFormat Format;

 private:
  IAudioSource* Source_ = nullptr;
};

// Pulls blocks from its own thread between Open and Close, a little faster
// than real time, and keeps them.
class TThreadedAudioOutput : public IAudioOutput {
 public:
  explicit TThreadedAudioOutput(size_t blockFrames = 64) : BlockFrames_(blockFrames) {}
  ~TThreadedAudioOutput() override { Close(); }

  bool Open(const TAudioFormat& format, IAudioSource& source) override;
  void Close() override;

  // Everything pulled so far.
  std::vector<int16_t> Recorded();
  // Waits until the thread has pulled at least that many more frames.
  void WaitForFrames(size_t frames);

 private:
  void Pulling(IAudioSource& source, int channels);

  const size_t BlockFrames_;
  std::thread Thread_;
  std::atomic<bool> Stop_{false};
  std::atomic<size_t> Frames_{0};
  std::mutex Lock_;
  std::vector<int16_t> Recorded_;  // under Lock_
};

}  // namespace qx::test
