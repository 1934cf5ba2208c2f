// A whole saver run over the packed demo scene: real mixer over a recording
// sound output, a fake window and a fake clock; ended by a key.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "AudioSinks.h"
#include "common/TestSupport.h"
#include "render/uWaveGenerator.h"
#include "saver/SaverFakes.h"
#include "common/SceneFixtures.h"
#include "saver/uSaverSession.h"
#include "sound/uWaveMixer.h"
#include "scene/uQXProject.h"
#include "uDemoScene.h"

namespace qx {
namespace {

// An empty vector also passes, since all_of is true for an empty range.
bool AllSamplesAre(const std::vector<int16_t>& samples, int16_t value) {
  return std::all_of(samples.begin(), samples.end(), [&](int16_t s) { return s == value; });
}

TEST(SaverRun, AnimatesTheDemoSceneWithItsSoundsAndLeavesNothingBehind) {
  test::TScopedSeed seed(11);
  test::TTempDir programDir;
  const std::string program = programDir.File("quellmoor.scr");
  TProjectFileContents scene = MakeDemoProject(TDemoWeather::Snow);
  (*scene.Sounds)[0] = test::SoundSlot("brook.wav", Loop);
  (*scene.Sounds)[1] = test::SoundSlot("bird.wav", FixedInterval, 1);
  const size_t birdFrames = 2205;  // 0.1 s
  test::WriteProgram(program, {SerializeProject(scene), test::EntryPadding(), test::WaveFileBytes(22050, 1000),
                               test::WaveFileBytes(birdFrames, -3000)});

  test::TRecordingSaverWindow window;
  test::TFakeClock clock;
  test::TDirectoryTempFiles tempFiles;
  test::TRecordingMessageBox messages;
  test::TMemorySettingsStore settings;
  test::TRecordingAudioOutput output;
  TWaveMixFactory mixers(output);
  test::TFakeClosePlatform platform;
  TImmediateWavePreparer preparer;
  auto session = std::make_unique<TSaverSession>(
      TSaverSeams{window, clock, tempFiles, messages, settings, mixers, platform, preparer}, program, false);

  ASSERT_TRUE(session->Show());
  EXPECT_TRUE(messages.Messages.empty());
  EXPECT_TRUE(output.IsOpen());
  EXPECT_EQ(output.Format.SampleRate, 22050);
  EXPECT_EQ(output.Format.Channels, 2);
  EXPECT_TRUE(tempFiles.Files().empty()) << "the scene and its sounds are in memory";
  EXPECT_TRUE(window.Logged("Caption Quellmoor Lake in Snow"));

  // The loop plays from the start, before the first frame.
  EXPECT_TRUE(AllSamplesAre(output.Pull(512), 1000));

  // About 1.3 s of frames, each followed by the sound of its 32 ms.
  std::vector<TBitmap> frames;
  std::vector<int16_t> heard;
  for (int k = 0; k < 40; ++k) {
    bool done = true;
    session->Idle(done);
    ASSERT_FALSE(done) << "frame " << k;
    frames.push_back(window.LastFrame);
    const std::vector<int16_t> block = output.Pull(705);
    heard.insert(heard.end(), block.begin(), block.end());
  }
  EXPECT_EQ(window.Draws, 40);
  EXPECT_EQ(frames.front().Width(), 320);
  EXPECT_EQ(frames.front().Height(), 240);
  EXPECT_NE(frames[0], frames[1]) << "water and snow move";
  EXPECT_NE(frames[1], frames[39]);

  // The bird once, about a second in, over the brook; otherwise the brook alone.
  const size_t together = static_cast<size_t>(std::count(heard.begin(), heard.end(), int16_t{1000 - 3000}));
  EXPECT_EQ(together, birdFrames * 2);
  EXPECT_EQ(static_cast<size_t>(std::count(heard.begin(), heard.end(), int16_t{1000})), heard.size() - together);
  const auto first = std::find(heard.begin(), heard.end(), int16_t{1000 - 3000});
  const size_t firstFrame = static_cast<size_t>(first - heard.begin()) / 2;
  EXPECT_GE(firstFrame, 22050u * 9 / 10);
  EXPECT_LE(firstFrame, 22050u * 11 / 10);

  session->KeyPressed();
  EXPECT_TRUE(session->Closed());
  EXPECT_EQ(window.Calls.back(), "Close");
  EXPECT_TRUE(window.Logged("ShowCursor"));
  session.reset();
  EXPECT_FALSE(output.IsOpen()) << "the mixer goes with the session";
  EXPECT_TRUE(tempFiles.Files().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(programDir.Path()), {}), 1)
      << "nothing beside the program either";
}

}  // namespace
}  // namespace qx
