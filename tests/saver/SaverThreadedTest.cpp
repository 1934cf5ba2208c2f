// The session with its sounds prepared on a thread of their own: they start
// once ready, and a close meanwhile stops the preparation and frees
// everything. Run under ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>

#include "AudioSinks.h"
#include "StuckMixer.h"
#include "common/TestSupport.h"
#include "saver/SaverFakes.h"
#include "common/SceneFixtures.h"
#include "saver/uSaverSession.h"
#include "sound/uWaveMixer.h"

namespace qx {
namespace {

using namespace std::chrono_literals;
using test::SoundSlot;

// Hands out the stuck mixer it holds.
class TStuckMixerFactory : public IWaveMixFactory {
 public:
  std::unique_ptr<IWaveMix> Create(const TMixConfig&) override {
    auto mixer = std::make_unique<test::TStuckMixer>();
    Mixer = mixer.get();
    return mixer;
  }
  test::TStuckMixer* Mixer = nullptr;
};

class SaverThreadedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TProjectFileContents scene = test::QuadrantScene(40, 30);
    (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
    (*scene.Sounds)[1] = SoundSlot("birds.wav", FixedInterval, 1);
    test::WriteProgram(Program, {SerializeProject(scene), test::EntryPadding(), test::WaveFileBytes(22050, 1000),
                                 test::WaveFileBytes(2205, -3000)});
  }

  std::unique_ptr<TSaverSession> Make(IWaveMixFactory& mixers) {
    return std::make_unique<TSaverSession>(
        TSaverSeams{Window, Clock, TempFiles, Messages, Settings, mixers, Platform, Preparer}, Program, false);
  }

  // Runs frames until the preparing thread has handed over every sound, or
  // for a minute at most (a loaded machine under sanitizers is slow).
  static void RunUntilTheSoundsArePrepared(TSaverSession& session) {
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!session.SoundsPrepared() && std::chrono::steady_clock::now() < giveUp) {
      bool done = true;
      session.Idle(done);
      std::this_thread::sleep_for(1ms);
    }
  }

  test::TTempDir ProgramDir;
  const std::string Program = ProgramDir.File("lake.scr");
  test::TRecordingSaverWindow Window;
  test::TFakeClock Clock;
  test::TDirectoryTempFiles TempFiles;
  test::TRecordingMessageBox Messages;
  test::TMemorySettingsStore Settings;
  test::TFakeClosePlatform Platform;
  TThreadedWavePreparer Preparer;
};

TEST_F(SaverThreadedTest, TheSoundsStartOnceTheirThreadHasThemReady) {
  test::TThreadedAudioOutput output(64);
  TWaveMixFactory mixers(output);
  const std::unique_ptr<TSaverSession> session = Make(mixers);
  ASSERT_TRUE(session->Show());

  RunUntilTheSoundsArePrepared(*session);
  ASSERT_TRUE(session->SoundsPrepared());
  EXPECT_TRUE(session->Sounds().Channel(0).Started) << "the loop started at the frame that found it ready";
  EXPECT_TRUE(session->Sounds().Channel(1).Active);
  EXPECT_TRUE(TempFiles.Files().empty());
  output.WaitForFrames(64);
  const std::vector<int16_t> heard = output.Recorded();
  EXPECT_NE(std::find(heard.begin(), heard.end(), int16_t{1000}), heard.end());
}

TEST_F(SaverThreadedTest, AKeyWhileAWaveIsBeingReadStopsTheReadingAndFreesEverything) {
  TStuckMixerFactory mixers;
  std::unique_ptr<TSaverSession> session = Make(mixers);
  ASSERT_TRUE(session->Show());
  bool done = true;
  session->Idle(done);
  ASSERT_NE(mixers.Mixer, nullptr);
  mixers.Mixer->WaitUntilOpening();
  EXPECT_FALSE(session->SoundsPrepared());

  session->KeyPressed();

  EXPECT_TRUE(session->Closed());
  EXPECT_TRUE(Preparer.Finished());
  EXPECT_TRUE(TempFiles.Files().empty()) << "the sound being read is deleted on closing";
  session.reset();  // the mixer goes with the session, after its reader has stopped
}

// Keeps files written by this process below a size while it lives (a write
// beyond fails with EFBIG rather than raising SIGXFSZ): a disk that takes
// the small files of a scene and not its large ones.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Old_);
    OldHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Old_);
    signal(SIGXFSZ, OldHandler_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit Old_{};
  void (*OldHandler_)(int) = SIG_DFL;
};

// A sound whose file cannot be written is named with the reason; the scene
// runs with the others.
TEST_F(SaverThreadedTest, ASoundThatCannotBeWrittenIsNamedAndTheOthersPlay) {
  TProjectFileContents scene = test::QuadrantScene(40, 30);
  (*scene.Sounds)[0] = SoundSlot("wind.wav", Loop);
  (*scene.Sounds)[1] = SoundSlot("storm.wav", Loop);
  test::WriteProgram(Program, {SerializeProject(scene), test::EntryPadding(), test::WaveFileBytes(2205, 1000),
                               test::WaveFileBytes(200000, -3000)});
  test::TThreadedAudioOutput output(64);
  TWaveMixFactory mixers(output);
  const TFileSizeLimit limit(64 * 1024);
  const std::unique_ptr<TSaverSession> session = Make(mixers);
  ASSERT_TRUE(session->Show());
  RunUntilTheSoundsArePrepared(*session);
  ASSERT_TRUE(session->SoundsPrepared());
  std::string directory = TempFiles.Directory();
  directory.pop_back();
  EXPECT_EQ(session->SoundWriteFailure(),
            "cannot write the scene's sounds to TMPDIR (" + directory + "): File too large: sound 2 of 2 is missing");
  EXPECT_TRUE(session->Sounds().Channel(0).Started);
  EXPECT_FALSE(session->Sounds().Channel(1).Started);
  EXPECT_TRUE(TempFiles.Files().empty());
}

}  // namespace
}  // namespace qx
