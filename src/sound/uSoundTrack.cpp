#include "sound/uSoundTrack.h"

#include <string>
#include <utility>

#include "common/uClock.h"
#include "common/uErrors.h"
#include "common/uRandom.h"
#include "common/uTempFiles.h"
#include "scene/uQXProject.h"
#include "sound/uSoundScheduler.h"
#include "sound/uWaveMixer.h"

namespace qx {

namespace {

// The track's time: moved by the mixing loop, never by the wall clock.
class TTrackClock : public IClock {
 public:
  uint32_t TickCount() override { return Now; }
  void Sleep(uint32_t) override {}
  uint32_t Now = 0;
};

// The scheduler is handed its waves already decoded: it asks for no file.
class TNoTempFiles : public ITempFiles {
 public:
  std::string Directory() override { return {}; }
  bool Exists(const std::string&) override { return false; }
  void Delete(const std::string&) override {}
};

// The mixer plays only once its output is open; this one is pulled by the
// track itself.
class TPulledOutput : public IAudioOutput {
 public:
  bool Open(const TAudioFormat&, IAudioSource&) override { return true; }
  void Close() override {}
};

class TNoMessages : public ISoundMessagePump {
 public:
  bool ProcessMessages() override { return true; }
};

void CheckOptions(const TSoundTrackOptions& options) {
  if (options.Frames < 0) throw ERangeError("A sound track of " + std::to_string(options.Frames) + " frames");
  if (options.FrameMilliseconds < 1 || options.FrameMilliseconds > 1000) {
    throw ERangeError("A frame of " + std::to_string(options.FrameMilliseconds) + " ms is outside 1 to 1000 ms");
  }
  if (options.Frames > kLongestSoundTrackMilliseconds / options.FrameMilliseconds) {
    throw ERangeError("A sound track is at most " + std::to_string(kLongestSoundTrackMilliseconds / 1000) +
                      " seconds long");
  }
}

}  // namespace

TWaveData MixSoundTrack(const TProject& project, TSlotWaves waves, const TSoundTrackOptions& options) {
  CheckOptions(options);
  TPulledOutput output;
  TWaveMix mixer(output, options.Mix);
  mixer.SetChannels(kAllMixChannels);
  mixer.SetActivated(true);

  TTrackClock clock;
  TNoTempFiles tempFiles;
  TNoMessages pump;
  // The intervals' random numbers come from the track's seed alone; the
  // process-wide generator goes on afterwards as it was.
  TRandom trackRandom(options.Seed);
  const TRandomScope random(trackRandom);
  TSoundScheduler scheduler(clock, tempFiles);
  scheduler.BeginSounds(project);
  for (int slot = 0; slot < kSoundSlotCount; ++slot) {
    if (!waves[static_cast<size_t>(slot)]) continue;
    scheduler.WaveReady(project, slot, mixer.AddWave(std::move(*waves[static_cast<size_t>(slot)])));
  }

  TWaveData track;
  track.Format = mixer.Format();
  const auto channels = static_cast<size_t>(track.Format.Channels);
  const auto rate = static_cast<int64_t>(track.Format.SampleRate);
  // The sample at which frame k begins: k * length * rate / 1000, so the
  // track's length is exact whatever the frame length and the rate.
  const auto frameStart = [&](int64_t frame) {
    return static_cast<size_t>(frame * options.FrameMilliseconds * rate / 1000);
  };
  track.Samples.resize(frameStart(options.Frames) * channels);
  for (int64_t frame = 0; frame < options.Frames; ++frame) {
    clock.Now = static_cast<uint32_t>(frame * options.FrameMilliseconds);
    scheduler.UpdateSounds(project, &mixer, pump);
    const size_t begin = frameStart(frame);
    mixer.Render(track.Samples.data() + begin * channels, frameStart(frame + 1) - begin);
  }
  return track;
}

}  // namespace qx
