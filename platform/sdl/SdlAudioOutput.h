#pragma once
// The mixer's sound device on Linux: SDL2 audio pulling from the mixer on
// SDL's audio thread. SDL converts the mixer's format to whatever the
// device plays. No device (or no working driver): Open reports false and
// the saver stays silent, without any message.

#include <SDL.h>

#include <memory>

#include "saver/uAudioOutput.h"
#include "saver/uWaveMixFactory.h"

namespace qx::sdl {

class TSdlAudioOutput : public IAudioOutput {
 public:
  TSdlAudioOutput() = default;
  ~TSdlAudioOutput() override;
  TSdlAudioOutput(const TSdlAudioOutput&) = delete;
  TSdlAudioOutput& operator=(const TSdlAudioOutput&) = delete;

  bool Open(const TAudioFormat& format, IAudioSource& source) override;
  void Close() override;

 private:
  static void SDLCALL Pull(void* userdata, Uint8* stream, int length);

  SDL_AudioDeviceID Device_ = 0;
  IAudioSource* Source_ = nullptr;
  int Channels_ = 2;
  bool SubsystemStarted_ = false;
};

// Makes our mixer over SDL audio. The output lives in the factory, which
// outlives every mixer it makes.
class TSdlWaveMixFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig& config) override;

 private:
  TSdlAudioOutput Output_;
};

}  // namespace qx::sdl
