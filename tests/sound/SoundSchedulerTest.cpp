#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AudioSinks.h"
#include "common/SeamFakes.h"
#include "common/TestSupport.h"
#include "common/uTempFiles.h"
#include "sound/uSoundScheduler.h"
#include "sound/uWaveMixer.h"
#include "scene/uQXProject.h"

namespace qx {
namespace {

constexpr uint32_t kFrameMs = 32;

using test::TFakeClock;

using test::TNamesTempFiles;
using test::TRecordingMixer;

// Counts the window's message processing; can stop the window at a call.
class TFakePump : public ISoundMessagePump {
 public:
  bool ProcessMessages() override {
    ++Calls;
    return Calls < StopAtCall || StopAtCall == 0;
  }
  int Calls = 0;
  int StopAtCall = 0;  // 0: the window keeps running
};

class SoundSchedulerTest : public ::testing::Test {
 protected:
  // Adds the next used slot; its file exists unless told otherwise.
  void AddSlot(const std::string& file, int32_t mode, int32_t intervalMin = 0, int32_t intervalMax = 0,
               bool exists = true) {
    TSoundSlot& slot = Project.Sounds()[static_cast<size_t>(Project.SoundCount())];
    slot.SetFileName(file);
    slot.PlayMode = mode;
    slot.IntervalMin = intervalMin;
    slot.IntervalMax = intervalMax;
    if (exists) Files.Files.insert(file);
  }
  // InitSounds then the first UpdateSounds, as the window does when shown.
  void Start() {
    Scheduler.InitSounds(Project, &Mixer);
    Scheduler.UpdateSounds(Project, &Mixer, Pump);
  }
  // Frames of kFrameMs for that long.
  void RunFor(uint32_t milliseconds) {
    for (uint32_t t = 0; t < milliseconds; t += kFrameMs) {
      Clock.Now += kFrameMs;
      Scheduler.UpdateSounds(Project, &Mixer, Pump);
    }
  }
  // The waits between the start and each play of the channel, then between plays.
  std::vector<uint32_t> Waits(int channel, uint32_t start) const {
    std::vector<uint32_t> waits;
    for (const TRecordingMixer::TPlay& play : Mixer.PlaysOn(channel)) {
      waits.push_back(play.Tick - start);
      start = play.Tick;
    }
    return waits;
  }

  test::TRecordingMessageBox MessageBox;
  TProject Project{MessageBox};
  TFakeClock Clock{1000000};
  TNamesTempFiles Files;
  TRecordingMixer Mixer{Clock, Files};
  TFakePump Pump;
  TSoundScheduler Scheduler{Clock, Files};
  test::TScopedSeed Seed{4711};
};

TEST_F(SoundSchedulerTest, LoopStartsAtOnceAndIsNeverQueuedAgain) {
  AddSlot("/tmp/~QXSnd2.wav", Loop);
  const uint32_t start = Clock.Now;
  Start();
  ASSERT_EQ(Mixer.Plays.size(), 1u);
  EXPECT_EQ(Mixer.Plays[0].Channel, 0);
  EXPECT_EQ(Mixer.Plays[0].Tick, start);
  EXPECT_EQ(Mixer.Plays[0].Flags, kPlayAtOutputNow);
  EXPECT_EQ(Mixer.Plays[0].LoopCount, kLoopForever);
  EXPECT_EQ(Pump.Calls, 1);
  RunFor(60000);
  EXPECT_EQ(Mixer.Plays.size(), 1u);
}

TEST_F(SoundSchedulerTest, FixedIntervalPlaysEveryTenSecondsFromThePreviousStart) {
  AddSlot("/tmp/~QXSnd2.wav", FixedInterval, 10);
  Mixer.PlayMs = 3000;
  const uint32_t start = Clock.Now;
  Start();
  EXPECT_TRUE(Mixer.Plays.empty());
  RunFor(65000);
  const std::vector<uint32_t> waits = Waits(0, start);
  ASSERT_EQ(waits.size(), 6u);
  for (uint32_t wait : waits) {
    EXPECT_GE(wait, 10000u);
    EXPECT_LT(wait, 10000u + kFrameMs);
  }
  for (const TRecordingMixer::TPlay& play : Mixer.Plays) EXPECT_EQ(play.LoopCount, kPlayOnce);
}

TEST_F(SoundSchedulerTest, RandomIntervalWaitsFiveToFourteenWholeSecondsWithBoundsInEitherOrder) {
  std::vector<std::vector<uint32_t>> waitsByOrder;
  for (auto [first, second] : {std::pair{5, 15}, std::pair{15, 5}}) {
    SCOPED_TRACE(testing::Message() << first << ", " << second);
    TProject project(MessageBox);
    TSoundSlot& slot = project.Sounds()[0];
    slot.SetFileName("/tmp/~QXSnd2.wav");
    slot.PlayMode = RandomInterval;
    slot.IntervalMin = first;
    slot.IntervalMax = second;
    Files.Files.insert("/tmp/~QXSnd2.wav");
    TRecordingMixer mixer(Clock, Files);
    TSoundScheduler scheduler(Clock, Files);
    test::TScopedSeed seed(99);
    const uint32_t start = Clock.Now;
    scheduler.InitSounds(project, &mixer);
    for (uint32_t t = 0; t < 1500000; t += kFrameMs) {
      scheduler.UpdateSounds(project, &mixer, Pump);
      Clock.Now += kFrameMs;
    }
    std::vector<uint32_t> seconds;
    uint32_t from = start;
    for (const TRecordingMixer::TPlay& play : mixer.Plays) {
      seconds.push_back((play.Tick - from) / 1000);
      from = play.Tick;
    }
    ASSERT_GT(seconds.size(), 100u);
    EXPECT_EQ(*std::min_element(seconds.begin(), seconds.end()), 5u);
    EXPECT_EQ(*std::max_element(seconds.begin(), seconds.end()), 14u);
    waitsByOrder.push_back(seconds);
    Clock.Now = 1000000;
  }
  EXPECT_EQ(waitsByOrder[0], waitsByOrder[1]);
}

TEST_F(SoundSchedulerTest, EqualRandomBoundsGiveAFixedInterval) {
  AddSlot("/tmp/~QXSnd2.wav", RandomInterval, 7, 7);
  const uint32_t start = Clock.Now;
  Start();
  RunFor(50000);
  const std::vector<uint32_t> waits = Waits(0, start);
  ASSERT_EQ(waits.size(), 7u);
  for (uint32_t wait : waits) EXPECT_EQ(wait / 1000, 7u);
}

TEST_F(SoundSchedulerTest, OtherPlayModesAreOpenedAndNeverPlayed) {
  AddSlot("/tmp/~QXSnd2.wav", 3);
  AddSlot("/tmp/~QXSnd3.wav", -1);
  Start();
  RunFor(30000);
  EXPECT_EQ(Mixer.OpenAttempts, (std::vector<std::string>{"/tmp/~QXSnd2.wav", "/tmp/~QXSnd3.wav"}));
  EXPECT_TRUE(Scheduler.Channel(0).Active);
  EXPECT_TRUE(Mixer.Plays.empty());
}

TEST_F(SoundSchedulerTest, MissingOrUnreadableFileIsSilentWhileTheOthersPlay) {
  AddSlot("/tmp/~QXSnd2.wav", Loop, 0, 0, false);
  AddSlot("/tmp/~QXSnd3.wav", Loop);
  AddSlot("/tmp/~QXSnd4.wav", Loop);
  Mixer.Unreadable.insert("/tmp/~QXSnd3.wav");
  Start();
  EXPECT_FALSE(Scheduler.Channel(0).Active);
  EXPECT_FALSE(Scheduler.Channel(1).Active);
  EXPECT_TRUE(Scheduler.Channel(2).Active);
  EXPECT_EQ(Mixer.OpenAttempts, (std::vector<std::string>{"/tmp/~QXSnd3.wav", "/tmp/~QXSnd4.wav"}));
  ASSERT_EQ(Mixer.Plays.size(), 1u);
  EXPECT_EQ(Mixer.Plays[0].Channel, 2);
}

TEST_F(SoundSchedulerTest, WithoutAMixerNothingIsActive) {
  AddSlot("/tmp/~QXSnd2.wav", Loop);
  Scheduler.InitSounds(Project, nullptr);
  EXPECT_TRUE(Scheduler.UpdateSounds(Project, nullptr, Pump));
  EXPECT_FALSE(Scheduler.Channel(0).Active);
  EXPECT_EQ(Pump.Calls, 0);
}

TEST_F(SoundSchedulerTest, UpdateWithoutInitPlaysNothing) {
  AddSlot("/tmp/~QXSnd2.wav", Loop);
  EXPECT_TRUE(Scheduler.UpdateSounds(Project, &Mixer, Pump));
  RunFor(20000);
  EXPECT_TRUE(Mixer.Plays.empty());
}

TEST_F(SoundSchedulerTest, TwoSlotsWithOneFilePlayOnTheirOwnChannels) {
  AddSlot("/tmp/~QXSnd2.wav", Loop);
  AddSlot("/tmp/~QXSnd2.wav", FixedInterval, 3);
  Start();
  EXPECT_EQ(Mixer.Opened, (std::vector<std::string>{"/tmp/~QXSnd2.wav", "/tmp/~QXSnd2.wav"}));
  RunFor(7000);
  ASSERT_EQ(Mixer.PlaysOn(0).size(), 1u);
  ASSERT_EQ(Mixer.PlaysOn(1).size(), 2u);
  EXPECT_EQ(Mixer.PlaysOn(0)[0].Wave, Scheduler.Channel(0).Wave);
  EXPECT_EQ(Mixer.PlaysOn(1)[0].Wave, Scheduler.Channel(1).Wave);
  EXPECT_NE(Scheduler.Channel(0).Wave, Scheduler.Channel(1).Wave);
}

TEST_F(SoundSchedulerTest, NoWaitQueuesNothingWhileTheChannelStillPlays) {
  struct TCase {
    int32_t Mode;
    int32_t Min;
    int32_t Max;
  };
  for (const TCase& c : {TCase{FixedInterval, 0, 0}, TCase{FixedInterval, -4, 0}, TCase{RandomInterval, 0, 0},
                         TCase{RandomInterval, -3, -1}}) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << ", " << c.Min << " to " << c.Max);
    TProject project(MessageBox);
    TSoundSlot& slot = project.Sounds()[0];
    slot.SetFileName("/tmp/~QXSnd2.wav");
    slot.PlayMode = c.Mode;
    slot.IntervalMin = c.Min;
    slot.IntervalMax = c.Max;
    Files.Files.insert("/tmp/~QXSnd2.wav");
    TRecordingMixer mixer(Clock, Files);
    mixer.PlayMs = 1000;  // each play lasts about 31 frames
    TSoundScheduler scheduler(Clock, Files);
    const uint32_t start = Clock.Now;
    scheduler.InitSounds(project, &mixer);
    for (uint32_t t = 0; t < 10000; t += kFrameMs) {
      scheduler.UpdateSounds(project, &mixer, Pump);
      Clock.Now += kFrameMs;
    }
    // One play at a time, each as soon as the previous one has ended.
    ASSERT_EQ(mixer.Plays.size(), 10u);
    EXPECT_EQ(mixer.Plays[0].Tick, start);
    for (size_t i = 1; i < mixer.Plays.size(); ++i) {
      const uint32_t gap = mixer.Plays[i].Tick - mixer.Plays[i - 1].Tick;
      EXPECT_GE(gap, 1000u);
      EXPECT_LT(gap, 1000u + kFrameMs);
    }
  }
}

TEST_F(SoundSchedulerTest, NoWaitOnAnIdleChannelPlaysEveryFrame) {
  AddSlot("/tmp/~QXSnd2.wav", FixedInterval, 0);
  Start();
  RunFor(10 * kFrameMs);
  EXPECT_EQ(Mixer.Plays.size(), 11u);
}

TEST_F(SoundSchedulerTest, IntervalsRunAcrossTheTickCountersWrap) {
  Clock.Now = 0xFFFFFFFFu - 3000;
  AddSlot("/tmp/~QXSnd2.wav", FixedInterval, 10);
  const uint32_t start = Clock.Now;
  Start();
  RunFor(25000);
  const std::vector<uint32_t> waits = Waits(0, start);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(Mixer.Plays[0].Tick, start + 10016u);  // past the wrap, at the first frame after 10 s
  for (uint32_t wait : waits) {
    EXPECT_GE(wait, 10000u);
    EXPECT_LT(wait, 10000u + kFrameMs);
  }
}

TEST_F(SoundSchedulerTest, StoppedWindowEndsTheUpdateAtOnce) {
  AddSlot("/tmp/~QXSnd2.wav", Loop);
  AddSlot("/tmp/~QXSnd3.wav", Loop);
  AddSlot("/tmp/~QXSnd4.wav", Loop);
  Pump.StopAtCall = 1;
  Scheduler.InitSounds(Project, &Mixer);
  EXPECT_FALSE(Scheduler.UpdateSounds(Project, &Mixer, Pump));
  EXPECT_EQ(Mixer.Plays.size(), 1u);
  EXPECT_EQ(Pump.Calls, 1);
}

TEST_F(SoundSchedulerTest, FailedPlayEndsThatUpdateQuietlyAndTheNextGoesOn) {
  AddSlot("/tmp/~QXSnd2.wav", Loop);
  AddSlot("/tmp/~QXSnd3.wav", Loop);
  Mixer.FailPlays.insert(0);
  Scheduler.InitSounds(Project, &Mixer);
  EXPECT_TRUE(Scheduler.UpdateSounds(Project, &Mixer, Pump));
  EXPECT_TRUE(Mixer.Plays.empty());
  EXPECT_TRUE(Scheduler.UpdateSounds(Project, &Mixer, Pump));
  ASSERT_EQ(Mixer.Plays.size(), 1u);
  EXPECT_EQ(Mixer.Plays[0].Channel, 1);
}

TEST_F(SoundSchedulerTest, EightSlotsPlayOnChannelsZeroToSeven) {
  for (int i = 0; i < kSoundSlotCount; ++i) AddSlot("/tmp/~QXSnd" + std::to_string(i + 2) + ".wav", Loop);
  Start();
  ASSERT_EQ(Mixer.Plays.size(), 8u);
  for (int i = 0; i < kSoundSlotCount; ++i) {
    EXPECT_EQ(Mixer.Plays[i].Channel, i);
    EXPECT_EQ(Mixer.Opened[Mixer.Plays[i].Wave - 1], "/tmp/~QXSnd" + std::to_string(i + 2) + ".wav");
  }
}

// The scheduler over the real mixer and a directory of extracted files.
TEST(SoundSchedulerWithMixerTest, LoopedSoundIsHeardAtOnceFromMemoryWithItsFileGone) {
  test::TFakeClock clock;
  test::TDirectoryTempFiles files;
  const std::string soundFile = files.Directory() + "~QXSnd2.wav";
  std::filesystem::copy_file(test::SourceDir() / "tests/sound/data/s16-stereo-22050.wav", soundFile);
  test::TRecordingMessageBox messageBox;
  TProject project(messageBox);
  project.Sounds()[0].SetFileName(soundFile);
  project.Sounds()[0].PlayMode = Loop;
  test::TRecordingAudioOutput output;
  TWaveMix mixer(output, SaverMixConfig);
  mixer.SetChannels(kAllMixChannels);
  mixer.SetActivated(true);
  TFakePump pump;
  TSoundScheduler scheduler(clock, files);

  scheduler.InitSounds(project, &mixer);
  // The session deletes the extracted file once the sounds are open; the
  // mixer plays from memory.
  files.Delete(soundFile);
  EXPECT_TRUE(files.Files().empty());
  EXPECT_TRUE(scheduler.UpdateSounds(project, &mixer, pump));

  // The fixture is already in the mix format, so the loop repeats its samples exactly.
  const TWaveData wave = ReadWaveFile((test::SourceDir() / "tests/sound/data/s16-stereo-22050.wav").string(),
                                      mixer.Format());
  const std::vector<int16_t> heard = output.Pull(2 * wave.Frames());
  std::vector<int16_t> twice = wave.Samples;
  twice.insert(twice.end(), wave.Samples.begin(), wave.Samples.end());
  EXPECT_EQ(heard, twice);
}

}  // namespace
}  // namespace qx
