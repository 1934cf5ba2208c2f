#pragma once
// TWaveMix: our eight-channel wave mixer. Each channel plays a queue of
// waves one after the other; the channels are summed and saturated to
// 16 bits. The sound device pulls the mix through IAudioSource::Render
// from its own thread, while the window's thread opens waves and queues
// plays through IWaveMix.
//
// Thread hand-over: the channel queues live under one mutex. A play
// request takes it only to append a small record to a fixed-size queue;
// the device's thread takes it to mix one block of at most 256 frames. No
// allocation, file access or decoding happens under the lock: OpenWave
// decodes the whole file beforehand on the caller's thread, and the waves
// stay in memory until the mixer is destroyed, so the device's thread can
// read them without further hand-over. Calls through IWaveMix come from one
// thread, except OpenWaveInBackground: it decodes on its caller's thread
// and adds the wave under a lock of its own (WavesLock_), which Play takes
// to find a wave; it is never held together with Lock_.
//
// The mixer mixes nothing ahead of what the device pulls: every wave
// queued on an idle channel starts with the next frame the device asks
// for, so the flag kPlayAtOutputNow always holds. A loop count n other
// than kLoopForever plays the wave n + 1 times.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sound/uAudioOutput.h"
#include "sound/uWaveFile.h"
#include "sound/uWaveMix.h"
#include "sound/uWaveMixFactory.h"

namespace qx {

// The output format a configuration record asks for. A record whose Size
// is not 10 is ignored (stereo at 22,050 Hz); fields whose flag bit is
// clear keep those defaults. A channel count other than 1 or 2 or a rate
// code other than 11, 22 or 44 raises EWaveMixError.
TAudioFormat MixFormatOf(const TMixConfig& config);

class TWaveMix : public IWaveMix, public IAudioSource {
 public:
  // How many waves a channel holds queued (the playing one included).
  static constexpr size_t kQueueCapacity = 32;
  // The most frames mixed under one taking of the lock.
  static constexpr size_t kMixBlockFrames = 256;

  // The output must outlive the mixer. Raises EWaveMixError for a
  // configuration it cannot serve.
  TWaveMix(IAudioOutput& output, const TMixConfig& config);
  ~TWaveMix() override;
  TWaveMix(const TWaveMix&) = delete;
  TWaveMix& operator=(const TWaveMix&) = delete;

  const TAudioFormat& Format() const { return Format_; }
  bool Activated() const { return Activated_; }

  // Closing a channel drops what it has queued.
  void SetChannels(uint32_t mask) override;
  // True opens the output and starts it pulling; raises EWaveMixError when
  // the output refuses. False stops and releases it.
  void SetActivated(bool activated) override;
  // Raises EWaveFileError (an EWaveMixError) when the file cannot be read
  // as a wave. Works whether or not the mixer is activated.
  TWaveHandle OpenWave(const std::string& fileName) override;
  // Safe beside the other calls from the window's thread; the mixer must
  // outlive the call.
  TWaveHandle OpenWaveInBackground(const std::string& fileName, const TStopFlag& stop) override;
  // Takes a wave already decoded in the mixer's format.
  TWaveHandle AddWave(TWaveData wave);
  // Raises EWaveMixError when the mixer is not activated (it cannot play),
  // and as IWaveMix says.
  void Play(int channel, TWaveHandle wave, uint32_t flags, uint32_t loopCount) override;
  bool ChannelPlaying(int channel) override;
  void StopChannel(int channel) override;

  // The device's side: fills frames * Format().Channels samples.
  void Render(int16_t* samples, size_t frames) override;

 private:
  struct TQueuedPlay {
    const TWaveData* Wave = nullptr;
    size_t Position = 0;       // next frame of the wave
    uint32_t RepeatsLeft = 0;  // plays still to come after this one
    bool Forever = false;
  };
  struct TChannel {
    bool Open = false;
    size_t Head = 0;
    size_t Count = 0;
    std::array<TQueuedPlay, kQueueCapacity> Queue{};
  };

  TChannel& CheckedChannel(int channel);
  // Both under Lock_.
  void MixChannel(TChannel& channel, size_t frames);
  static void PopPlay(TChannel& channel);

  IAudioOutput& Output_;
  TAudioFormat Format_;
  bool Activated_ = false;
  // Added to from OpenWave's threads, read by Play; the device's thread sees
  // the waves through the pointers of queued plays.
  std::mutex WavesLock_;
  std::vector<std::unique_ptr<const TWaveData>> Waves_;  // under WavesLock_

  std::mutex Lock_;
  std::array<TChannel, kMixChannelCount> Channels_{};  // under Lock_
  // The device's thread's sum of one block, before saturation.
  std::array<int32_t, kMixBlockFrames * 2> Sum_{};
};

// Creates TWaveMix mixers over one sound output, which must outlive them;
// one mixer at a time takes the output.
class TWaveMixFactory : public IWaveMixFactory {
 public:
  explicit TWaveMixFactory(IAudioOutput& output) : Output_(output) {}
  std::unique_ptr<IWaveMix> Create(const TMixConfig& config) override {
    return std::make_unique<TWaveMix>(Output_, config);
  }

 private:
  IAudioOutput& Output_;
};

}  // namespace qx
