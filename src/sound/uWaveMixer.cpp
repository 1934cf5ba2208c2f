#include "sound/uWaveMixer.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace qx {

namespace {

constexpr uint16_t kConfigSize = 10;
constexpr uint32_t kConfigChannelCountGiven = 1;
constexpr uint32_t kConfigRateGiven = 2;

std::string ChannelText(int channel) { return "mixer channel " + std::to_string(channel); }

}  // namespace

TAudioFormat MixFormatOf(const TMixConfig& config) {
  TAudioFormat format;  // stereo, 22,050 Hz
  if (config.Size != kConfigSize) return format;
  if (config.Flags & kConfigChannelCountGiven) {
    if (config.ChannelCount != 1 && config.ChannelCount != 2) {
      throw EWaveMixError("The mixer cannot play " + std::to_string(config.ChannelCount) + " channels");
    }
    format.Channels = config.ChannelCount;
  }
  if (config.Flags & kConfigRateGiven) {
    switch (config.RateCode) {
      case 11: format.SampleRate = 11025; break;
      case 22: format.SampleRate = 22050; break;
      case 44: format.SampleRate = 44100; break;
      default: throw EWaveMixError("The mixer has no sampling rate of code " + std::to_string(config.RateCode));
    }
  }
  return format;
}

TWaveMix::TWaveMix(IAudioOutput& output, const TMixConfig& config) : Output_(output), Format_(MixFormatOf(config)) {}

TWaveMix::~TWaveMix() {
  if (Activated_) Output_.Close();
}

void TWaveMix::SetChannels(uint32_t mask) {
  std::lock_guard lock(Lock_);
  for (int i = 0; i < kMixChannelCount; ++i) {
    TChannel& channel = Channels_[i];
    channel.Open = (mask >> i & 1u) != 0;
    if (!channel.Open) {
      channel.Head = 0;
      channel.Count = 0;
    }
  }
}

void TWaveMix::SetActivated(bool activated) {
  if (activated == Activated_) return;
  if (!activated) {
    // Not under Lock_: the device's thread may be waiting for it in Render.
    Output_.Close();
    Activated_ = false;
    return;
  }
  if (!Output_.Open(Format_, *this)) {
    throw EWaveMixError("Unable to open the sound output (" + std::to_string(Format_.SampleRate) + " Hz, " +
                        std::to_string(Format_.Channels) + " channels)");
  }
  Activated_ = true;
}

TWaveHandle TWaveMix::OpenWave(const std::string& fileName) { return AddWave(ReadWaveFile(fileName, Format_)); }

TWaveHandle TWaveMix::OpenWaveInBackground(const std::string& fileName, const TStopFlag& stop) {
  return AddWave(ReadWaveFile(fileName, Format_, &stop));
}

TWaveHandle TWaveMix::AddWave(TWaveData wave) {
  if (wave.Format.Channels != Format_.Channels || wave.Format.SampleRate != Format_.SampleRate) {
    throw EWaveMixError("The wave is not in the mixer's output format");
  }
  std::lock_guard lock(WavesLock_);
  if (Waves_.size() >= std::numeric_limits<TWaveHandle>::max() - 1) throw EWaveMixError("Too many open waves");
  Waves_.push_back(std::make_unique<const TWaveData>(std::move(wave)));
  return static_cast<TWaveHandle>(Waves_.size());
}

TWaveMix::TChannel& TWaveMix::CheckedChannel(int channel) {
  if (channel < 0 || channel >= kMixChannelCount) throw EWaveMixError("There is no " + ChannelText(channel));
  return Channels_[channel];
}

void TWaveMix::Play(int channel, TWaveHandle wave, uint32_t flags, uint32_t loopCount) {
  if (!Activated_) throw EWaveMixError("The mixer has no sound output open");
  TQueuedPlay play;
  {
    std::lock_guard lock(WavesLock_);
    if (wave == 0 || wave > Waves_.size()) throw EWaveMixError("Unknown wave " + std::to_string(wave));
    play.Wave = Waves_[wave - 1].get();
  }
  play.Forever = loopCount == kLoopForever;
  play.RepeatsLeft = play.Forever ? 0 : loopCount;

  std::lock_guard lock(Lock_);
  TChannel& target = CheckedChannel(channel);
  if (!target.Open) throw EWaveMixError(ChannelText(channel) + " is not open");
  if (flags & kPlayClearQueue) {
    target.Head = 0;
    target.Count = 0;
  }
  if (target.Count == kQueueCapacity) {
    throw EWaveMixError(ChannelText(channel) + " already has " + std::to_string(kQueueCapacity) + " waves queued");
  }
  target.Queue[(target.Head + target.Count) % kQueueCapacity] = play;
  ++target.Count;
}

bool TWaveMix::ChannelPlaying(int channel) {
  std::lock_guard lock(Lock_);
  return CheckedChannel(channel).Count > 0;
}

void TWaveMix::StopChannel(int channel) {
  std::lock_guard lock(Lock_);
  TChannel& target = CheckedChannel(channel);
  target.Head = 0;
  target.Count = 0;
}

void TWaveMix::PopPlay(TChannel& channel) {
  channel.Head = (channel.Head + 1) % kQueueCapacity;
  --channel.Count;
}

void TWaveMix::MixChannel(TChannel& channel, size_t frames) {
  const size_t channels = static_cast<size_t>(Format_.Channels);
  size_t done = 0;
  while (done < frames && channel.Count > 0) {
    TQueuedPlay& play = channel.Queue[channel.Head];
    const size_t length = play.Wave->Frames();
    const size_t take = std::min(frames - done, length - play.Position);
    const int16_t* source = play.Wave->Samples.data() + play.Position * channels;
    int32_t* sum = Sum_.data() + done * channels;
    for (size_t i = 0; i < take * channels; ++i) sum[i] += source[i];
    play.Position += take;
    done += take;
    if (play.Position < length) continue;
    play.Position = 0;
    if (length == 0) {
      PopPlay(channel);  // an empty wave would loop without end
    } else if (play.Forever) {
      continue;
    } else if (play.RepeatsLeft > 0) {
      --play.RepeatsLeft;
    } else {
      PopPlay(channel);
    }
  }
}

void TWaveMix::Render(int16_t* samples, size_t frames) {
  const size_t channels = static_cast<size_t>(Format_.Channels);
  while (frames > 0) {
    const size_t block = std::min(frames, kMixBlockFrames);
    const size_t count = block * channels;
    std::fill_n(Sum_.begin(), count, 0);
    {
      std::lock_guard lock(Lock_);
      for (TChannel& channel : Channels_) {
        if (channel.Count > 0) MixChannel(channel, block);
      }
    }
    for (size_t i = 0; i < count; ++i) {
      samples[i] = static_cast<int16_t>(std::clamp<int32_t>(Sum_[i], -32768, 32767));
    }
    samples += count;
    frames -= block;
  }
}

}  // namespace qx
