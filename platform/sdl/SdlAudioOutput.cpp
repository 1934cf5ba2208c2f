// Sound output over SDL2 audio.
// Implements: IAudioOutput (16-bit interleaved samples pulled on SDL's audio
// thread, SDL converting rate and channels to the device), the feed held to
// real time for a device that never blocks.
// Leaves out: choosing a device (the system's default) and volume.

#include "SdlAudioOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

namespace qx::sdl {

namespace {

// Standard error pointed at /dev/null while it lives. Probing the sound
// drivers makes the system's sound libraries print their failures (no
// card, no server) there; a machine without sound is no error for a saver.
class TQuietStandardError {
 public:
  TQuietStandardError() : Saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (Saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~TQuietStandardError() {
    if (Saved_ < 0) return;
    dup2(Saved_, STDERR_FILENO);
    close(Saved_);
  }
  TQuietStandardError(const TQuietStandardError&) = delete;
  TQuietStandardError& operator=(const TQuietStandardError&) = delete;

 private:
  int Saved_;
};

}  // namespace

TSdlAudioOutput::~TSdlAudioOutput() { Close(); }

bool TSdlAudioOutput::Open(const TAudioFormat& format, IAudioSource& source) {
  Close();
  Source_ = &source;
  Channels_ = format.Channels;
  Pacer_ = TFeedPacer(format.SampleRate);
  Closing_ = false;
  Format_ = format;
  OpenWanted_ = true;
  if (FrameShown_) StartOpening();
  return true;
}

void TSdlAudioOutput::FrameShown() {
  FrameShown_ = true;
  if (OpenWanted_) StartOpening();
}

void TSdlAudioOutput::StartOpening() {
  OpenWanted_ = false;
  const TAudioFormat format = Format_;
  try {
    Opener_ = std::thread([this, format] { OpenDevice(format); });
  } catch (const std::system_error&) {
    OpenDevice(format);  // no thread to be had: this frame waits
  }
}

void TSdlAudioOutput::OpenDevice(TAudioFormat format) {
  const TQuietStandardError quiet;
  if (!SubsystemStarted_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SubsystemStarted_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = format.SampleRate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = static_cast<Uint8>(format.Channels);
  wanted.samples = 1024;  // about 46 ms at 22,050 Hz
  wanted.callback = &TSdlAudioOutput::Pull;
  wanted.userdata = this;
  // No changes allowed: SDL converts our format to the device's own.
  SDL_AudioSpec obtained{};
  Device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (Device_ == 0) {
    // Without a device the subsystem would only keep its thread that
    // watches for new devices, waking all the time.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SubsystemStarted_ = false;
    return;
  }
  SDL_PauseAudioDevice(Device_, 0);
}

void TSdlAudioOutput::Close() {
  OpenWanted_ = false;
  if (Opener_.joinable()) Opener_.join();
  if (Device_ != 0) {
    Closing_ = true;
    // Returns once the callback has finished and will not run again.
    SDL_CloseAudioDevice(Device_);
    Device_ = 0;
  }
  Source_ = nullptr;
  if (SubsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SubsystemStarted_ = false;
  }
}

void SDLCALL TSdlAudioOutput::Pull(void* userdata, Uint8* stream, int length) {
  auto* self = static_cast<TSdlAudioOutput*>(userdata);
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(self->Channels_);
  if (!self->Source_ || length <= 0) {
    std::memset(stream, 0, static_cast<size_t>(length > 0 ? length : 0));
    return;
  }
  // SDL hands a buffer of the format asked for, suitably aligned.
  const size_t frames = static_cast<size_t>(length) / frameBytes;
  self->Source_->Render(reinterpret_cast<int16_t*>(stream), frames);
  // Waiting here, on SDL's thread, holds back the device's next request.
  // SDL holds the device's lock meanwhile, which Close needs: the wait is
  // taken in short steps and ends when closing begins.
  constexpr uint32_t kWaitStep = 5;
  uint32_t wait = self->Pacer_.AfterFeed(frames, SDL_GetTicks64());
  while (wait > 0 && !self->Closing_) {
    const uint32_t step = wait < kWaitStep ? wait : kWaitStep;
    SDL_Delay(step);
    wait -= step;
  }
}

}  // namespace qx::sdl
