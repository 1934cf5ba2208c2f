#pragma once
// The mixer's sound device on Linux: SDL2 audio pulling from the mixer on
// SDL's audio thread. SDL converts the mixer's format to whatever the
// device plays. Starting the sound system and opening the device take a
// tenth of a second and more, so Open only asks for the device and returns;
// once the first frame is on the screen, the device is opened on a thread
// of its own: the first frame neither waits for the device nor shares the
// processor (or the system's sound libraries) with its start, and the
// sounds start when it is ready. No device (or no working driver): the
// saver stays silent, without any message. A device that takes the sound
// faster than it plays (ALSA's null device) is fed in real time.

#include <SDL.h>

#include <atomic>
#include <thread>

#include "sound/uAudioOutput.h"
#include "sound/uFeedPacer.h"

namespace qx::sdl {

class TSdlAudioOutput : public IAudioOutput {
 public:
  TSdlAudioOutput() = default;
  ~TSdlAudioOutput() override;
  TSdlAudioOutput(const TSdlAudioOutput&) = delete;
  TSdlAudioOutput& operator=(const TSdlAudioOutput&) = delete;

  bool Open(const TAudioFormat& format, IAudioSource& source) override;
  void Close() override;

  // Told after each frame the front end has shown (the first one counts):
  // a device asked for by Open begins opening then; later calls do nothing.
  void FrameShown();

 private:
  static void SDLCALL Pull(void* userdata, Uint8* stream, int length);
  void StartOpening();
  void OpenDevice(TAudioFormat format);

  // Opens the device; Device_ and SubsystemStarted_ are its own until it
  // has been joined.
  std::thread Opener_;
  // Set by Open until the device begins opening; the format it asked for.
  bool OpenWanted_ = false;
  TAudioFormat Format_{};
  bool FrameShown_ = false;
  SDL_AudioDeviceID Device_ = 0;
  IAudioSource* Source_ = nullptr;
  int Channels_ = 2;
  // Used on SDL's audio thread only, once the device runs.
  TFeedPacer Pacer_{22050};
  // Raised by Close before it waits for SDL's thread: the pacer's wait
  // (inside the callback, which SDL runs under the device's lock) gives up.
  std::atomic<bool> Closing_{false};
  bool SubsystemStarted_ = false;
};

}  // namespace qx::sdl
