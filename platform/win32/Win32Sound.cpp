#include "Win32Sound.h"

#include "Win32WaveOut.h"
#include "saver/uWaveMixer.h"

namespace qx {

namespace {

// The mixer with the device it plays on. The device is declared first so
// that it outlives the mixer, which releases it when destroyed.
class TWin32WaveMix : public IWaveMix {
 public:
  explicit TWin32WaveMix(const TMixConfig& config) : Mixer_(Output_, config) {}

  void SetChannels(uint32_t mask) override { Mixer_.SetChannels(mask); }
  void SetActivated(bool activated) override { Mixer_.SetActivated(activated); }
  TWaveHandle OpenWave(const std::string& fileName) override { return Mixer_.OpenWave(fileName); }
  void Play(int channel, TWaveHandle wave, uint32_t flags, uint32_t loopCount) override {
    Mixer_.Play(channel, wave, flags, loopCount);
  }
  bool ChannelPlaying(int channel) override { return Mixer_.ChannelPlaying(channel); }
  void StopChannel(int channel) override { Mixer_.StopChannel(channel); }

 private:
  TWin32WaveOut Output_;
  TWaveMix Mixer_;
};

}  // namespace

std::unique_ptr<IWaveMix> TWin32WaveMixFactory::Create(const TMixConfig& config) {
  return std::make_unique<TWin32WaveMix>(config);
}

}  // namespace qx
