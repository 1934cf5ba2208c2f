/*
 * Drives TWaveMix through a recording output that stands in for the sound device: waves are added
 * or opened, put on channels with Play, and the mixed samples are then fetched with Pull, which
 * moves the output position on. Time passes only through Pull, so the tests can state exactly
 * which frame a wave begins, repeats or ends on. A mixer needs its channels opened with
 * SetChannels and the output activated before Play works, and the WaveMixTest fixture does both.
 * Pull counts frames but returns interleaved samples, so two stereo frames are four values.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "AudioSinks.h"
#include "common/TestSupport.h"
#include "sound/uWaveMixer.h"

namespace qx {
namespace {

using test::TRecordingAudioOutput;
using TSamples = std::vector<int16_t>;

// A stereo wave at the mixer's rate; both sides carry the same values.
TWaveData StereoWave(const std::vector<int16_t>& frames) {
  // The format stays at TWaveData's defaults, which have to agree with the SaverMixConfig mixer,
  // as AddWave refuses a wave with a different channel count.
  TWaveData wave;
  for (int16_t value : frames) {
    wave.Samples.push_back(value);
    wave.Samples.push_back(value);
  }
  return wave;
}

// The left side of interleaved stereo samples.
TSamples Left(const TSamples& samples) {
  TSamples left;
  for (size_t i = 0; i < samples.size(); i += 2) left.push_back(samples[i]);
  return left;
}

// Gives each test a fresh active mixer with all channels open and nothing queued.
class WaveMixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Mix.SetChannels(kAllMixChannels);
    Mix.SetActivated(true);
  }
  TSamples PullLeft(size_t frames) { return Left(Output.Pull(frames)); }

  // Declared before Mix because Mix refers to it: members are destroyed in reverse order, and an
  // active mixer still closes its output while being destroyed.
  TRecordingAudioOutput Output;
  TWaveMix Mix{Output, SaverMixConfig};
};

TEST(MixFormatTest, ConfigurationRecordChoosesTheFormat) {
  struct TCase {
    TMixConfig Config;
    int32_t Rate;
    int32_t Channels;
  };
  // The fields are size, flags, channel count and rate code. Flag 1 makes the channel count valid
  // and flag 2 the rate code; what is not given falls back to 22050 Hz stereo. So {10, 1, 1, 44}
  // takes the one channel but ignores the 44. A size other than 10 makes the whole record count
  // for nothing.
  const TCase cases[] = {
      {{10, 3, 2, 22}, 22050, 2},
      {{10, 3, 1, 11}, 11025, 1},
      {{10, 3, 2, 44}, 44100, 2},
      {{10, 1, 1, 44}, 22050, 1},   // rate not given
      {{10, 2, 1, 44}, 44100, 2},   // channel count not given
      {{10, 0, 7, 99}, 22050, 2},   // nothing given: the values are not looked at
      {{12, 3, 1, 11}, 22050, 2},   // a record of another size is ignored
      {{0, 3, 9, 99}, 22050, 2},
  };
  for (const TCase& c : cases) {
    // The packed record's fields are copied out: a reference to one may be misaligned.
    const uint32_t size = c.Config.Size, flags = c.Config.Flags, channels = c.Config.ChannelCount,
                   rateCode = c.Config.RateCode;
    SCOPED_TRACE(testing::Message() << "size " << size << " flags " << flags << " channels " << channels
                                    << " rate code " << rateCode);
    const TAudioFormat format = MixFormatOf(c.Config);
    EXPECT_EQ(format.SampleRate, c.Rate);
    EXPECT_EQ(format.Channels, c.Channels);
  }
}

// Both flags are set, so the values are looked at: three channels in the first record, an unknown
// rate code of 16 in the second. The constructor itself throws, before any activation.
TEST(MixFormatTest, FormatsItCannotPlayAreErrors) {
  TRecordingAudioOutput output;
  EXPECT_THROW(TWaveMix(output, TMixConfig{10, 3, 3, 22}), EWaveMixError);
  EXPECT_THROW(TWaveMix(output, TMixConfig{10, 3, 2, 16}), EWaveMixError);
}

TEST(WaveMixActivationTest, RefusedOutputIsAnErrorAndTheMixerCannotPlay) {
  TRecordingAudioOutput output;
  output.Accept = false;
  TWaveMix mix(output, SaverMixConfig);
  mix.SetChannels(kAllMixChannels);
  // A failed activation must leave the mixer inactive but usable: opening a wave and asking about
  // a channel still work, and only Play throws.
  EXPECT_THROW(mix.SetActivated(true), EWaveMixError);
  EXPECT_FALSE(mix.Activated());
  const TWaveHandle wave = mix.OpenWave((test::SourceDir() / "tests/sound/data/u8-mono-11025.wav").string());
  EXPECT_THROW(mix.Play(0, wave, kPlayAtOutputNow, kPlayOnce), EWaveMixError);
  EXPECT_FALSE(mix.ChannelPlaying(0));
}

TEST(WaveMixActivationTest, WavesOpenBeforeActivationPlayAfterIt) {
  TRecordingAudioOutput output;
  TWaveMix mix(output, SaverMixConfig);
  mix.SetChannels(kAllMixChannels);
  // The two values are one stereo frame, so of the two frames pulled the second is silence.
  const TWaveHandle wave = mix.AddWave(TWaveData{{22050, 2}, {9, 9}});
  mix.SetActivated(true);
  mix.Play(0, wave, kPlayAtOutputNow, kPlayOnce);
  EXPECT_EQ(output.Pull(2), (std::vector<int16_t>{9, 9, 0, 0}));
}

TEST(WaveMixActivationTest, OutputOpensInTheMixFormatAndClosesWithTheMixer) {
  TRecordingAudioOutput output;
  {
    TWaveMix mix(output, TMixConfig{10, 3, 1, 11});
    mix.SetActivated(true);
    EXPECT_TRUE(output.IsOpen());
    EXPECT_EQ(output.Format.SampleRate, 11025);
    EXPECT_EQ(output.Format.Channels, 1);
    mix.SetActivated(false);
    EXPECT_FALSE(output.IsOpen());
    // Left active on purpose, so that the closing brace tests the destructor. It accounts for the
    // second of the two closes counted below.
    mix.SetActivated(true);
  }
  EXPECT_FALSE(output.IsOpen());
  EXPECT_EQ(output.OpenCalls, 2);
  EXPECT_EQ(output.CloseCalls, 2);
}

TEST(WaveMixFactoryTest, CreatesMixersOverItsOutput) {
  TRecordingAudioOutput output;
  TWaveMixFactory factory(output);
  const std::unique_ptr<IWaveMix> mix = factory.Create(TMixConfig{10, 3, 1, 44});
  // The output learns the format only when it is opened, so the mixer has to be activated before
  // the format can be checked.
  mix->SetActivated(true);
  EXPECT_EQ(output.Format.SampleRate, 44100);
  EXPECT_EQ(output.Format.Channels, 1);
  EXPECT_THROW(factory.Create(TMixConfig{10, 3, 2, 5}), EWaveMixError);
}

TEST_F(WaveMixTest, SilentWhenNothingPlays) { EXPECT_EQ(Output.Pull(300), TSamples(600, 0)); }

TEST_F(WaveMixTest, ChannelsAreSummed) {
  Mix.Play(0, Mix.AddWave(StereoWave({1000, 1000, 1000, 1000})), kPlayAtOutputNow, kPlayOnce);
  Mix.Play(5, Mix.AddWave(StereoWave({-300, 200})), kPlayAtOutputNow, kPlayOnce);
  // The shorter wave just stops contributing: 1000 - 300 = 700, 1000 + 200 = 1200, then 1000 alone
  // twice, then silence.
  EXPECT_EQ(Output.Pull(5), (TSamples{700, 700, 1200, 1200, 1000, 1000, 1000, 1000, 0, 0}));
}

TEST_F(WaveMixTest, SumsSaturateToSixteenBits) {
  // Three copies add up to 90000, -90000 and 60000, all outside the 16-bit range. They must be
  // clamped at the nearer limit; wrapped to 16 bits, 90000 would come out as 24464.
  const TWaveHandle loud = Mix.AddWave(StereoWave({30000, -30000, 20000}));
  for (int channel = 0; channel < 3; ++channel) Mix.Play(channel, loud, kPlayAtOutputNow, kPlayOnce);
  EXPECT_EQ(PullLeft(3), (TSamples{32767, -32768, 32767}));
}

TEST_F(WaveMixTest, LoopCountsPlayOnceRepeatOrForever) {
  const TWaveHandle wave = Mix.AddWave(StereoWave({1, 2, 3}));
  Mix.Play(0, wave, kPlayAtOutputNow, kPlayOnce);
  // The loop count is the number of repeats after the first pass, so 2 gives three passes, or nine
  // frames. In the first three frames it sounds together with channel 0, hence 2, 4, 6.
  Mix.Play(1, wave, kPlayAtOutputNow, 2);  // two more times
  EXPECT_EQ(PullLeft(12), (TSamples{2, 4, 6, 1, 2, 3, 1, 2, 3, 0, 0, 0}));

  Mix.Play(2, wave, kPlayAtOutputNow, kLoopForever);
  // 1000 whole passes and one frame more, so the next frame pulled is the wave's second.
  Output.Pull(3 * 1000 + 1);
  EXPECT_EQ(PullLeft(6), (TSamples{2, 3, 1, 2, 3, 1}));
  EXPECT_TRUE(Mix.ChannelPlaying(2));
}

TEST_F(WaveMixTest, QueuedWavesFollowEachOtherWithoutGap) {
  const TWaveHandle first = Mix.AddWave(StereoWave({1, 2, 3}));
  const TWaveHandle second = Mix.AddWave(StereoWave({7, 8}));
  // With one repeat the first wave plays twice before the queue moves on: 3 + 3 + 2 + 3 = 11
  // frames, and the twelfth is silent.
  Mix.Play(3, first, kPlayAtOutputNow, 1);
  Mix.Play(3, second, kPlayAtOutputNow, kPlayOnce);
  Mix.Play(3, first, kPlayAtOutputNow, kPlayOnce);
  EXPECT_EQ(PullLeft(12), (TSamples{1, 2, 3, 1, 2, 3, 7, 8, 1, 2, 3, 0}));
  EXPECT_FALSE(Mix.ChannelPlaying(3));
}

TEST_F(WaveMixTest, PullingInPiecesGivesTheSameSound) {
  std::vector<int16_t> ramp;
  // The ramp runs from -3000 to 3993, so three channels together reach at most 11979. No clamping
  // can hide a difference, and each position in the wave has its own value.
  for (int i = 0; i < 1000; ++i) ramp.push_back(static_cast<int16_t>(i * 7 - 3000));
  const TWaveHandle wave = Mix.AddWave(StereoWave(ramp));
  TRecordingAudioOutput wholeOutput;
  TWaveMix whole(wholeOutput, SaverMixConfig);
  whole.SetChannels(kAllMixChannels);
  whole.SetActivated(true);
  const TWaveHandle sameWave = whole.AddWave(StereoWave(ramp));
  for (int channel : {0, 4, 7}) {
    Mix.Play(channel, wave, kPlayAtOutputNow, 2);
    whole.Play(channel, sameWave, kPlayAtOutputNow, 2);
  }
  TSamples pieces;
  // Sizes on both sides of 256 and a pull that crosses the loop point at frame 1000: the pull of
  // 1000 covers frames 771 to 1770. Together they make 1772 frames, the amount pulled from the
  // other mixer in one go.
  for (size_t size : {1, 2, 255, 256, 257, 1000, 1}) {
    const TSamples piece = Output.Pull(size);
    pieces.insert(pieces.end(), piece.begin(), piece.end());
  }
  EXPECT_EQ(pieces, wholeOutput.Pull(1772));
}

TEST_F(WaveMixTest, WaveOnAnIdleChannelStartsAtTheCurrentOutputPosition) {
  // Moves the output on while the channel is idle. These 100 frames must not be taken off the
  // start of the wave played next.
  Output.Pull(100);
  Mix.Play(0, Mix.AddWave(StereoWave({5, 6})), kPlayAtOutputNow, kPlayOnce);
  EXPECT_EQ(PullLeft(3), (TSamples{5, 6, 0}));
}

TEST_F(WaveMixTest, WaveOnABusyChannelWaitsForTheQueueUnlessItIsCleared) {
  const TWaveHandle longWave = Mix.AddWave(StereoWave({1, 1, 1, 1}));
  const TWaveHandle shortWave = Mix.AddWave(StereoWave({9}));
  Mix.Play(0, longWave, kPlayAtOutputNow, kPlayOnce);
  Output.Pull(2);
  Mix.Play(0, shortWave, kPlayAtOutputNow, kPlayOnce);
  // Two frames of the long wave are left, and the short one follows them.
  EXPECT_EQ(PullLeft(4), (TSamples{1, 1, 9, 0}));

  Mix.Play(0, longWave, kPlayAtOutputNow, kPlayOnce);
  Output.Pull(1);
  // Clearing drops the three frames still to come, so the 9 is heard in the very next frame.
  Mix.Play(0, shortWave, kPlayAtOutputNow | kPlayClearQueue, kPlayOnce);
  EXPECT_EQ(PullLeft(2), (TSamples{9, 0}));
}

TEST_F(WaveMixTest, ChannelPlayingUntilItsQueueEndsOrIsStopped) {
  const TWaveHandle wave = Mix.AddWave(StereoWave({1, 2}));
  EXPECT_FALSE(Mix.ChannelPlaying(1));
  Mix.Play(1, wave, kPlayAtOutputNow, kPlayOnce);
  EXPECT_TRUE(Mix.ChannelPlaying(1));
  Output.Pull(1);
  EXPECT_TRUE(Mix.ChannelPlaying(1));
  // The channel counts as finished as soon as its last frame has been handed out; no further pull
  // is needed to notice the end.
  Output.Pull(1);
  EXPECT_FALSE(Mix.ChannelPlaying(1));

  Mix.Play(1, wave, kPlayAtOutputNow, kLoopForever);
  Mix.StopChannel(1);
  EXPECT_FALSE(Mix.ChannelPlaying(1));
  EXPECT_EQ(PullLeft(2), (TSamples{0, 0}));
}

TEST_F(WaveMixTest, ClosingAChannelDropsItsQueue) {
  const TWaveHandle wave = Mix.AddWave(StereoWave({4, 4, 4}));
  Mix.Play(0, wave, kPlayAtOutputNow, kLoopForever);
  Mix.Play(6, wave, kPlayAtOutputNow, kLoopForever);
  // The mask is the complete set of open channels, not an addition: bit 6 alone closes channel 0
  // and leaves channel 6 playing. Were both still heard, the sum would be 8 instead of 4.
  Mix.SetChannels(1u << 6);
  EXPECT_EQ(PullLeft(2), (TSamples{4, 4}));
  EXPECT_THROW(Mix.Play(0, wave, kPlayAtOutputNow, kPlayOnce), EWaveMixError);
}

TEST_F(WaveMixTest, BadPlayRequestsAreErrors) {
  const TWaveHandle wave = Mix.AddWave(StereoWave({1}));
  EXPECT_THROW(Mix.Play(-1, wave, 0, kPlayOnce), EWaveMixError);
  EXPECT_THROW(Mix.Play(kMixChannelCount, wave, 0, kPlayOnce), EWaveMixError);
  // Handle 0 is never a valid wave, and wave + 1 is one that has not been given out yet.
  EXPECT_THROW(Mix.Play(0, 0, 0, kPlayOnce), EWaveMixError);
  EXPECT_THROW(Mix.Play(0, wave + 1, 0, kPlayOnce), EWaveMixError);
  EXPECT_THROW(Mix.ChannelPlaying(8), EWaveMixError);
  EXPECT_THROW(Mix.StopChannel(-1), EWaveMixError);
}

TEST_F(WaveMixTest, FullQueueRefusesAnotherWave) {
  const TWaveHandle wave = Mix.AddWave(StereoWave({1}));
  // The wave being played takes up a place too. Each is one frame long, so a single pulled frame
  // finishes one and frees its place.
  for (size_t i = 0; i < TWaveMix::kQueueCapacity; ++i) Mix.Play(2, wave, kPlayAtOutputNow, kPlayOnce);
  EXPECT_THROW(Mix.Play(2, wave, kPlayAtOutputNow, kPlayOnce), EWaveMixError);
  Output.Pull(1);
  EXPECT_NO_THROW(Mix.Play(2, wave, kPlayAtOutputNow, kPlayOnce));
}

TEST_F(WaveMixTest, WaveFileIsReadWhollySoItMayBeDeleted) {
  test::TTempDir dir;
  const std::string path = dir.File("~QXSnd2.wav");
  std::filesystem::copy_file(test::SourceDir() / "tests/sound/data/s16-stereo-22050.wav", path);
  const TWaveHandle wave = Mix.OpenWave(path);
  // Removed before the first Play, so the samples must already be in memory by then.
  std::filesystem::remove(path);

  // The fixture is already in the mixer's format: its data plays unchanged.
  std::ifstream file(test::SourceDir() / "tests/sound/data/s16-stereo-22050.wav", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data chunk header make 44. The check
  // below stops the test if the fixture is laid out differently, as the expected samples would
  // then be wrong.
  const size_t dataOffset = 44;
  ASSERT_EQ(std::string(bytes.data() + dataOffset - 8, 4), "data");
  TSamples expected((bytes.size() - dataOffset) / 2);
  // Copies the bytes as they are, so this relies on a little-endian machine, like the samples in
  // the file.
  std::memcpy(expected.data(), bytes.data() + dataOffset, expected.size() * 2);

  Mix.Play(0, wave, kPlayAtOutputNow, kPlayOnce);
  EXPECT_EQ(Output.Pull(expected.size() / 2), expected);
  EXPECT_FALSE(Mix.ChannelPlaying(0));
}

TEST_F(WaveMixTest, UnreadableWaveFileIsAnErrorNamingTheFile) {
  try {
    // A failure to read the file has to reach the mixer's caller as EWaveMixError, with the file's
    // name in the message.
    Mix.OpenWave("/nonexistent/~QXSnd4.wav");
    FAIL() << "no error";
  } catch (const EWaveMixError& error) {
    EXPECT_NE(std::string(error.what()).find("~QXSnd4.wav"), std::string::npos) << error.what();
  }
}

TEST(WaveMixMonoTest, MonoMixerPlaysMonoWaves) {
  TRecordingAudioOutput output;
  TWaveMix mix(output, TMixConfig{10, 3, 1, 22});
  mix.SetChannels(kAllMixChannels);
  mix.SetActivated(true);
  TWaveData wave;
  // Only the channel count differs from the defaults; the rate already matches the mixer's 22050
  // Hz.
  wave.Format.Channels = 1;
  wave.Samples = {3, -3, 3};
  const TWaveHandle handle = mix.AddWave(wave);
  EXPECT_THROW(mix.AddWave(StereoWave({1})), EWaveMixError);
  mix.Play(0, handle, kPlayAtOutputNow, kPlayOnce);
  mix.Play(1, handle, kPlayAtOutputNow, kPlayOnce);
  // With one channel a frame is one sample, so four frames are four values: three doubled by the
  // two channels, then silence.
  EXPECT_EQ(output.Pull(4), (TSamples{6, -6, 6, 0}));
}

}  // namespace
}  // namespace qx
