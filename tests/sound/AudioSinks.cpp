#include "AudioSinks.h"

#include <chrono>

namespace qx::test {

bool TRecordingAudioOutput::Open(const TAudioFormat& format, IAudioSource& source) {
  ++OpenCalls;
  if (!Accept) return false;
  Format = format;
  Source_ = &source;
  return true;
}

void TRecordingAudioOutput::Close() {
  ++CloseCalls;
  Source_ = nullptr;
}

std::vector<int16_t> TRecordingAudioOutput::Pull(size_t frames) {
  std::vector<int16_t> samples(frames * static_cast<size_t>(Format.Channels), int16_t{0x5A5A});
  if (Source_ != nullptr) Source_->Render(samples.data(), frames);
  return samples;
}

bool TThreadedAudioOutput::Open(const TAudioFormat& format, IAudioSource& source) {
  Close();
  Stop_ = false;
  Thread_ = std::thread([this, &source, channels = format.Channels] { Pulling(source, channels); });
  return true;
}

void TThreadedAudioOutput::Close() {
  Stop_ = true;
  if (Thread_.joinable()) Thread_.join();
}

void TThreadedAudioOutput::Pulling(IAudioSource& source, int channels) {
  std::vector<int16_t> block(BlockFrames_ * static_cast<size_t>(channels));
  while (!Stop_) {
    source.Render(block.data(), BlockFrames_);
    {
      std::lock_guard lock(Lock_);
      Recorded_.insert(Recorded_.end(), block.begin(), block.end());
    }
    Frames_ += BlockFrames_;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

std::vector<int16_t> TThreadedAudioOutput::Recorded() {
  std::lock_guard lock(Lock_);
  return Recorded_;
}

void TThreadedAudioOutput::WaitForFrames(size_t frames) {
  const size_t target = Frames_ + frames;
  while (Frames_ < target && Thread_.joinable()) std::this_thread::yield();
}

}  // namespace qx::test
