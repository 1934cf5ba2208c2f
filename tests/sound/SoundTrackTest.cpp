// A scene's sounds mixed ahead of time for a video: the saver's play modes
// at the frames' times, the track's exact length, the seed's schedule, and
// the requests it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/SceneFixtures.h"
#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "common/uRandom.h"
#include "scene/uQXProject.h"
#include "sound/uSoundTrack.h"
#include "sound/uWaveMixer.h"

namespace qx {
namespace {

using test::SoundSlot;

constexpr int32_t kRate = 22050;

// A stereo wave at the saver's rate: frames of one value.
TWaveData Tone(size_t frames, int16_t value) {
  TWaveData wave;
  wave.Format = {kRate, 2};
  wave.Samples.assign(frames * 2, value);
  return wave;
}

// The first frame of every run of sound in a stereo track.
std::vector<size_t> Onsets(const TWaveData& track) {
  std::vector<size_t> onsets;
  bool sounding = false;
  for (size_t frame = 0; frame < track.Frames(); ++frame) {
    const bool now = track.Samples[2 * frame] != 0;
    if (now && !sounding) onsets.push_back(frame);
    sounding = now;
  }
  return onsets;
}

class SoundTrack : public ::testing::Test {
 protected:
  TWaveData Mix(const TSoundSlot& slot, TWaveData wave, int64_t frames, uint32_t seed = 0) {
    project.Sounds()[0] = slot;
    TSlotWaves waves;
    waves[0] = std::move(wave);
    return MixSoundTrack(project, std::move(waves), {.Frames = frames, .Seed = seed});
  }

  test::TRecordingMessageBox box;
  TProject project{box};
};

TEST_F(SoundTrack, LastsExactlyItsFramesAndLoopsALoopWithoutAGap) {
  const TWaveData track = Mix(SoundSlot("rain.wav", Loop), Tone(100, 1000), 125);
  EXPECT_EQ(track.Format.SampleRate, kRate);
  EXPECT_EQ(track.Format.Channels, 2);
  EXPECT_EQ(track.Frames(), size_t{125 * 32 * kRate / 1000});  // 4 s
  EXPECT_EQ(Onsets(track), std::vector<size_t>{0});
  EXPECT_EQ(track.Samples.back(), 1000);
}

TEST_F(SoundTrack, AFixedIntervalSoundStartsAtTheFrameItsSecondHasPassed) {
  // Due once a whole second has passed: frames 32 (1024 ms), 64 (2048 ms)
  // and 96 (3072 ms); each begins at its frame's first sample.
  const TWaveData track = Mix(SoundSlot("bell.wav", FixedInterval, 1), Tone(10, 500), 100);
  const auto at = [](size_t frame) { return frame * 32 * kRate / 1000; };
  EXPECT_EQ(Onsets(track), (std::vector<size_t>{at(32), at(64), at(96)}));
}

TEST_F(SoundTrack, ARandomScheduleFollowsTheSeedAndLeavesTheProcessGeneratorAlone) {
  const TSoundSlot slot = SoundSlot("owl.wav", RandomInterval, 1, 6);
  ProcessRandom().SetSeed(77);
  const std::vector<size_t> first = Onsets(Mix(slot, Tone(10, 700), 1000, 5));
  TRandom expected(77);
  EXPECT_EQ(Random(1000), expected.Next(1000));
  EXPECT_GE(first.size(), 4u);
  EXPECT_EQ(Onsets(Mix(slot, Tone(10, 700), 1000, 5)), first);
  EXPECT_NE(Onsets(Mix(slot, Tone(10, 700), 1000, 6)), first);
}

TEST_F(SoundTrack, ASlotWithoutAWaveIsSilent) {
  project.Sounds()[0] = SoundSlot("missing.wav", Loop);
  const TWaveData track = MixSoundTrack(project, TSlotWaves{}, {.Frames = 10});
  EXPECT_TRUE(Onsets(track).empty());
  EXPECT_EQ(track.Frames(), size_t{10 * 32 * kRate / 1000});
}

TEST_F(SoundTrack, RefusesWhatItCannotMix) {
  project.Sounds()[0] = SoundSlot("rain.wav", Loop);
  const std::vector<TSoundTrackOptions> refused{
      {.Frames = -1}, {.Frames = 10, .FrameMilliseconds = 0}, {.Frames = 600000 / 32 + 1}};
  for (const TSoundTrackOptions& options : refused) {
    EXPECT_THROW(MixSoundTrack(project, TSlotWaves{}, options), ERangeError)
        << options.Frames << " frames of " << options.FrameMilliseconds << " ms";
  }
  TSlotWaves mono;
  mono[0] = TWaveData{{kRate, 1}, std::vector<int16_t>(10, 1)};
  EXPECT_THROW(MixSoundTrack(project, std::move(mono), {.Frames = 10}), EWaveMixError);
}

}  // namespace
}  // namespace qx
