#include "sound/uSoundScheduler.h"

#include <algorithm>
#include <limits>
#include <string>

#include "common/uClock.h"
#include "common/uRandom.h"
#include "common/uTempFiles.h"
#include "scene/uQXProject.h"

namespace qx {

namespace {

// lo + Random(hi - lo) for the bounds in either order; equal bounds give
// their value. A span beyond the generator's range is cut to it.
int64_t RandomRange(int32_t a, int32_t b) {
  const int64_t lo = std::min(a, b);
  const int64_t hi = std::max(a, b);
  const int64_t span = std::min<int64_t>(hi - lo, std::numeric_limits<int32_t>::max());
  return lo + Random(static_cast<int32_t>(span));
}

int UsedSlots(const TProject& project) { return std::clamp(project.SoundCount(), 0, kSoundSlotCount); }

}  // namespace

TSoundScheduler::TSoundScheduler(IClock& clock, ITempFiles& tempFiles) : Clock_(clock), TempFiles_(tempFiles) {}

const TSoundChannel& TSoundScheduler::Channel(int slot) const { return Channels_.at(static_cast<size_t>(slot)); }

void TSoundScheduler::InitSounds(const TProject& project, IWaveMix* mixer) {
  try {
    for (int slot = 0; slot < UsedSlots(project); ++slot) InitSlot(project, slot, mixer);
  } catch (...) {
    // Whatever went wrong leaves the remaining slots silent.
  }
}

void TSoundScheduler::BeginSounds(const TProject& project) {
  for (int slot = 0; slot < UsedSlots(project); ++slot) BeginSlot(slot);
}

void TSoundScheduler::BeginSlot(int slot) {
  TSoundChannel& channel = Channels_[slot];
  channel.Active = false;
  channel.Started = false;
  channel.StartTick = Clock_.TickCount();
}

void TSoundScheduler::InitSlot(const TProject& project, int slot, IWaveMix* mixer) {
  BeginSlot(slot);
  const std::string fileName = project.Sounds()[slot].FileNameText();
  if (!TempFiles_.Exists(fileName) || mixer == nullptr) return;
  std::optional<TWaveHandle> wave;
  try {
    wave = mixer->OpenWave(fileName);
  } catch (...) {
    // Not a wave the mixer can play, or no memory for it: the slot stays silent.
  }
  WaveReady(project, slot, wave);
}

void TSoundScheduler::WaveReady(const TProject& project, int slot, std::optional<TWaveHandle> wave) {
  if (slot < 0 || slot >= UsedSlots(project) || !wave) return;
  const TSoundSlot& sound = project.Sounds()[slot];
  TSoundChannel& channel = Channels_[slot];
  channel.Active = true;
  channel.Wave = *wave;
  if (sound.PlayMode == RandomInterval) {
    channel.Interval = RandomRange(sound.IntervalMin, sound.IntervalMax);
  } else if (sound.PlayMode == FixedInterval) {
    channel.Interval = sound.IntervalMin;
  }
}

bool TSoundScheduler::UpdateSounds(const TProject& project, IWaveMix* mixer, ISoundMessagePump& pump) {
  try {
    for (int slot = 0; slot < UsedSlots(project); ++slot) {
      const uint32_t now = Clock_.TickCount();
      TSoundChannel& channel = Channels_[slot];
      // Unsigned 32-bit difference: right across the counter's wrap.
      const int64_t elapsed = static_cast<uint32_t>(now - static_cast<uint32_t>(channel.StartTick)) / 1000;
      if (!channel.Active || mixer == nullptr) continue;
      uint32_t loopCount = kPlayOnce;
      if (!TakeDue(project.Sounds()[slot], slot, now, elapsed, *mixer, loopCount)) continue;
      mixer->Play(slot, channel.Wave, kPlayAtOutputNow, loopCount);
      if (!pump.ProcessMessages()) return false;
    }
  } catch (...) {
    // Ends this update; the next frame tries again.
  }
  return true;
}

bool TSoundScheduler::TakeDue(const TSoundSlot& sound, int slot, uint32_t now, int64_t elapsed, IWaveMix& mixer,
                              uint32_t& loopCount) {
  TSoundChannel& channel = Channels_[slot];
  int64_t interval = 0;
  switch (sound.PlayMode) {
    case Loop:
      if (channel.Started) return false;
      channel.Started = true;
      loopCount = kLoopForever;
      return true;
    case RandomInterval: interval = channel.Interval; break;
    case FixedInterval: interval = sound.IntervalMin; break;
    default: return false;
  }
  if (interval > elapsed) return false;
  // With no wait at all the sound would be due every frame and its queue
  // would grow without end: wait until the channel has played it out.
  if (interval <= 0 && mixer.ChannelPlaying(slot)) return false;
  channel.StartTick = now;
  if (sound.PlayMode == RandomInterval) channel.Interval = RandomRange(sound.IntervalMin, sound.IntervalMax);
  loopCount = kPlayOnce;
  return true;
}

}  // namespace qx
