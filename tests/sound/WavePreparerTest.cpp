/*
 * Checks how wave requests become results: a maker callback writes each file, the mixer opens it,
 * and the caller collects the outcome with TakeReady. The threaded preparer is run to its end with
 * good and bad files, then stopped at two points, during an open and during the making of a file.
 * The immediate preparer is held to the same taking of results, without a thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioSinks.h"
#include "StuckMixer.h"
#include "WaveBytes.h"
#include "common/TestSupport.h"
#include "sound/uWaveMixer.h"
#include "sound/uWavePreparer.h"

// The preparer's thread opens waves into the mixer while this thread plays
// and the device's thread pulls: run under ThreadSanitizer as well.

namespace qx {
namespace {

using namespace std::chrono_literals;

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// maker returns and the file is opened.
void WriteFile(const std::string& path, const test::TBytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

test::TBytes ConstantWave(int16_t value, size_t frames) {
  return test::RiffWave({test::Chunk("fmt ", test::FormatBody(1, 2, 22050, 16)),
                         test::Chunk("data", test::Samples16(std::vector<int16_t>(frames * 2, value)))});
}

// Takes results until the preparer is finished; a preparer that never
// finishes fails the test instead of hanging it.
std::vector<TPreparedWave> TakeAll(IWavePreparer& preparer) {
  std::vector<TPreparedWave> taken;
  const auto giveUp = std::chrono::steady_clock::now() + 60s;
  // An empty TakeReady only means that nothing is ready yet, so Finished decides when to leave.
  // After a timeout the results taken so far are still returned.
  while (!preparer.Finished() && std::chrono::steady_clock::now() < giveUp) {
    if (std::optional<TPreparedWave> next = preparer.TakeReady()) {
      taken.push_back(*next);
    } else {
      std::this_thread::sleep_for(1ms);
    }
  }
  EXPECT_TRUE(preparer.Finished());
  return taken;
}

TEST(WavePreparerTest, PreparesEachRequestInOrderOnAThreadOfItsOwn) {
  test::TTempDir dir;
  test::TThreadedAudioOutput output(64);
  TWaveMix mix(output, SaverMixConfig);
  mix.SetChannels(kAllMixChannels);
  mix.SetActivated(true);
  // Plays on this thread while the preparer adds waves.
  const TWaveHandle playing = mix.AddWave(TWaveData{{22050, 2}, std::vector<int16_t>(200, 5)});

  // Slots 0 and 3 get real waves, slot 1 gets no file and its maker returns false, and slot 2 gets
  // text. Having a good wave last shows that the failures before it don't end the run.
  const std::vector<TWaveRequest> requests = {
      {0, dir.File("wind.wav")}, {1, dir.File("never-written.wav")}, {2, dir.File("text.wav")}, {3, dir.File("birds.wav")}};
  const std::thread::id caller = std::this_thread::get_id();
  // Atomic because the maker may set it on the preparer's thread while the test reads it on this
  // one.
  std::atomic<bool> madeOnCaller{false};
  TThreadedWavePreparer preparer;
  preparer.Start(mix, requests, [&](const TWaveRequest& request, const TStopFlag&) {
    if (std::this_thread::get_id() == caller) madeOnCaller = true;
    if (request.Slot == 0) WriteFile(request.FileName, ConstantWave(1000, 300));
    if (request.Slot == 2) WriteFile(request.FileName, test::TBytes{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'});
    if (request.Slot == 3) WriteFile(request.FileName, ConstantWave(-2000, 100));
    return request.Slot != 1;
  });
  for (int round = 0; round < 50; ++round) {
    if (!mix.ChannelPlaying(7)) mix.Play(7, playing, kPlayAtOutputNow, kPlayOnce);
  }
  const std::vector<TPreparedWave> taken = TakeAll(preparer);

  EXPECT_FALSE(madeOnCaller);
  // Fatal on a mismatch, since the loop and the later play of taken[3] index into the list.
  ASSERT_EQ(taken.size(), 4u);
  for (size_t i = 0; i < taken.size(); ++i) {
    SCOPED_TRACE(taken[i].FileName);
    EXPECT_EQ(taken[i].Slot, requests[i].Slot);
    EXPECT_EQ(taken[i].FileName, requests[i].FileName);
    EXPECT_EQ(taken[i].Opened, i == 0 || i == 3);
  }
  // The waves opened on the preparer's thread play like any other.
  for (int channel = 0; channel < kMixChannelCount; ++channel) mix.StopChannel(channel);
  // All channels were stopped first because the search needs an exact -2000; mixed with the wave
  // of value 5 it could come out as -1995.
  mix.Play(0, taken[3].Wave, kPlayAtOutputNow, kPlayOnce);
  while (mix.ChannelPlaying(0)) output.WaitForFrames(1);
  const std::vector<int16_t> heard = output.Recorded();
  EXPECT_NE(std::find(heard.begin(), heard.end(), int16_t{-2000}), heard.end());
}

TEST(WavePreparerTest, StopGivesUpTheWaveBeingOpenedAndEverythingAfterIt) {
  test::TStuckMixer mixer;
  std::atomic<int> made{0};
  TThreadedWavePreparer preparer;
  preparer.Start(mixer, {{0, "a.wav"}, {1, "b.wav"}, {2, "c.wav"}}, [&](const TWaveRequest&, const TStopFlag&) {
    ++made;
    return true;
  });
  // The stop has to arrive while the first wave is being opened; sent earlier, it could find
  // nothing made and the counts of one would not hold.
  mixer.WaitUntilOpening();
  EXPECT_FALSE(preparer.Finished());

  preparer.Stop();

  EXPECT_TRUE(preparer.Finished());
  // The wave given up leaves no result behind, not even one marked as unopened.
  EXPECT_FALSE(preparer.TakeReady());
  EXPECT_EQ(made, 1);
  std::lock_guard lock(mixer.Lock);
  EXPECT_EQ(mixer.Opens, 1);
}

TEST(WavePreparerTest, AStopDuringTheFileIsSeenByItsMaker) {
  test::TStuckMixer mixer;
  std::atomic<bool> writing{false};
  std::atomic<bool> sawStop{false};
  TThreadedWavePreparer preparer;
  // The maker leaves its loop only once the stop is requested, and still returns true. Zero opens
  // therefore shows that the preparer checks for the stop itself after the maker succeeds.
  preparer.Start(mixer, {{0, "a.wav"}, {1, "b.wav"}}, [&](const TWaveRequest&, const TStopFlag& stop) {
    writing = true;
    while (!stop.Requested()) std::this_thread::sleep_for(1ms);
    sawStop = true;
    return true;
  });
  while (!writing) std::this_thread::sleep_for(1ms);

  // Sent only after the maker has reported that it is running, otherwise the file might never be
  // started and sawStop would stay false.
  preparer.Stop();

  // Checked straight after Stop, so Stop must not return before the maker has.
  EXPECT_TRUE(sawStop);
  std::lock_guard lock(mixer.Lock);
  EXPECT_EQ(mixer.Opens, 0) << "a file written after the stop is never opened";
}

TEST(WavePreparerTest, TheImmediatePreparerHasEverythingReadyWhenStartReturns) {
  test::TTempDir dir;
  test::TRecordingAudioOutput output;
  TWaveMix mix(output, SaverMixConfig);
  TImmediateWavePreparer preparer;
  EXPECT_TRUE(preparer.Finished());
  preparer.Start(mix, {{4, dir.File("a.wav")}, {5, dir.File("b.wav")}}, [](const TWaveRequest& request, const TStopFlag&) {
    WriteFile(request.FileName, ConstantWave(7, 10));
    return true;
  });
  // Finished means that every result has been taken, not just prepared: it is true before Start,
  // false with two results waiting, and true again after both are taken.
  EXPECT_FALSE(preparer.Finished());
  std::optional<TPreparedWave> first = preparer.TakeReady();
  std::optional<TPreparedWave> second = preparer.TakeReady();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->Slot, 4);
  EXPECT_EQ(second->Slot, 5);
  EXPECT_TRUE(first->Opened && second->Opened);
  // Both files hold the same samples, yet each open has to give its own handle.
  EXPECT_NE(first->Wave, second->Wave);
  EXPECT_TRUE(preparer.Finished());
  EXPECT_FALSE(preparer.TakeReady());
}

}  // namespace
}  // namespace qx
