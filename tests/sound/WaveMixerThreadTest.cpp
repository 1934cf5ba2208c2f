/*
 * Drives a mixer from the test's thread while the output's thread pulls from it, and judges the
 * result by the samples recorded. One test floods the channels with starts and stops, then looks
 * for a marker wave; the other checks that recording ends with the mixer's lifetime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "AudioSinks.h"
#include "sound/uWaveMixer.h"

// The device pulls the mix from its own thread while the caller's thread
// queues, polls and stops: run under ThreadSanitizer as well.

namespace qx {
namespace {

TWaveData ConstantWave(int16_t value, size_t frames) {
  TWaveData wave;
  // Both sides of a frame are stored side by side, so 50 frames become 100 samples.
  wave.Samples.assign(frames * 2, value);
  return wave;
}

TEST(WaveMixThreadTest, PlaysQueuedFromAnotherThreadReachTheDevice) {
  test::TThreadedAudioOutput output(64);
  TWaveMix mix(output, SaverMixConfig);
  mix.SetChannels(kAllMixChannels);
  mix.SetActivated(true);
  const TWaveHandle marker = mix.AddWave(ConstantWave(1234, 50));
  const TWaveHandle loop = mix.AddWave(ConstantWave(1, 7));

  for (int round = 0; round < 200; ++round) {
    const int channel = round % kMixChannelCount;
    if (!mix.ChannelPlaying(channel)) mix.Play(channel, loop, kPlayAtOutputNow, round % 3);
    if (round % 17 == 0) mix.StopChannel((channel + 3) % kMixChannelCount);
    if (round % 50 == 0) output.WaitForFrames(64);
  }
  // Every loop must end before the marker starts: mixed with a loop of value 1 it could be
  // recorded as 1235, which the exact count of 1234 would miss.
  for (int channel = 0; channel < kMixChannelCount; ++channel) mix.StopChannel(channel);
  mix.Play(7, marker, kPlayAtOutputNow, kPlayOnce);
  while (mix.ChannelPlaying(7)) output.WaitForFrames(1);
  // The poll asks the mixer, not the recording, so this leaves time for the marker's tail to be
  // recorded.
  output.WaitForFrames(64);
  mix.SetActivated(false);

  const std::vector<int16_t> recorded = output.Recorded();
  const size_t heard = static_cast<size_t>(std::count(recorded.begin(), recorded.end(), int16_t{1234}));
  EXPECT_EQ(heard, 100u);  // 50 frames, two sides
}

TEST(WaveMixThreadTest, ReleasingTheMixerStopsTheDeviceFirst) {
  test::TThreadedAudioOutput output(32);
  {
    TWaveMix mix(output, SaverMixConfig);
    mix.SetChannels(kAllMixChannels);
    mix.SetActivated(true);
    mix.Play(0, mix.AddWave(ConstantWave(5, 3)), kPlayAtOutputNow, kLoopForever);
    output.WaitForFrames(256);
  }
  // Taken once the mixer is gone; a device still pulling would add samples during the sleep.
  const size_t before = output.Recorded().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(output.Recorded().size(), before);
}

}  // namespace
}  // namespace qx
