#pragma once
// What the saver and the dialog need of a multi-channel wave mixer: open
// its channels, take the output device, open a wave file into memory, queue
// it on a channel. TWaveMix (uWaveMixer) is ours; tests put fakes in its
// place.

#include <cstdint>
#include <string>

#include "common/uErrors.h"
#include "common/uStopFlag.h"

namespace qx {

// Every failure of the mixer: creation, the output device, a wave file.
class EWaveMixError : public EQxError {
 public:
  using EQxError::EQxError;
};

// The configuration passed when a mixer is created: 10 bytes, little-endian.
#pragma pack(push, 1)
struct TMixConfig {
  uint16_t Size = 10;
  uint32_t Flags = 3;          // bit 0: ChannelCount given; bit 1: RateCode given
  uint16_t ChannelCount = 2;   // 1 mono, 2 stereo
  uint16_t RateCode = 22;      // 11, 22 or 44: 11,025, 22,050 or 44,100 samples per second
};
#pragma pack(pop)
static_assert(sizeof(TMixConfig) == 10);

// The configuration the saver asks for: stereo at 22,050 samples per second.
inline constexpr TMixConfig SaverMixConfig{10, 3, 2, 22};

constexpr int kMixChannelCount = 8;
constexpr uint32_t kAllMixChannels = 255;

// Play flags.
constexpr uint32_t kPlayClearQueue = 1;     // drop what the channel still has queued first
constexpr uint32_t kPlayAtOutputNow = 4;    // start at the current output position
// Loop counts.
constexpr uint32_t kPlayOnce = 0;
constexpr uint32_t kLoopForever = 0xFFFF;

// An opened wave; 0 is no wave.
using TWaveHandle = uint32_t;

class IWaveMix {
 public:
  virtual ~IWaveMix() = default;
  // Opens the channels of the bit mask (bit i: channel i).
  virtual void SetChannels(uint32_t mask) = 0;
  // True takes the output device so that waves can be heard; raises
  // EWaveMixError when it cannot. False releases it.
  virtual void SetActivated(bool activated) = 0;
  // Reads the whole file into memory in the mixer's output format and
  // closes it, so the file may be deleted at once. Raises EWaveMixError
  // naming the file and what is wrong.
  virtual TWaveHandle OpenWave(const std::string& fileName) = 0;
  // The same, called from a thread of its own while the window's thread
  // goes on using the mixer (the saver prepares its sounds so, to show its
  // first frame at once); a stop request ends it early with EWaveMixError.
  // The default opens the wave through OpenWave: for mixers that are only
  // ever driven from one thread.
  virtual TWaveHandle OpenWaveInBackground(const std::string& fileName, const TStopFlag& stop) {
    if (stop.Requested()) throw EWaveMixError(fileName + ": reading was stopped");
    return OpenWave(fileName);
  }
  // Queues the wave on the channel behind what it still plays (unless
  // kPlayClearQueue), kPlayAtOutputNow starting it at the current output
  // position on an idle channel; a loop count of kLoopForever repeats it for
  // ever, 0 plays it once. Raises EWaveMixError for a closed channel or an
  // unknown wave.
  virtual void Play(int channel, TWaveHandle wave, uint32_t flags, uint32_t loopCount) = 0;
  // Whether the channel still has anything to play.
  virtual bool ChannelPlaying(int channel) = 0;
  // Empties the channel's queue at once.
  virtual void StopChannel(int channel) = 0;
};

}  // namespace qx
