// The Linux sound device over SDL's disk audio driver: asked for by Open,
// it opens only once the first frame has been shown, then pulls from the
// mixer's source until Close.

#include "SdlAudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "common/TestSupport.h"

namespace qx::sdl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counts the blocks pulled and hands out a steady tone.
class TCountingSource : public IAudioSource {
 public:
  void Render(int16_t* samples, size_t frames) override {
    for (size_t i = 0; i < frames * 2; ++i) samples[i] = 1000;
    Pulls.fetch_add(1);
  }
  std::atomic<int> Pulls{0};
};

// True once pulled reaches at least one block within the (generous) limit:
// opening the device is slow on a loaded machine.
bool PulledWithin(const TCountingSource& source, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (source.Pulls.load() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
  return source.Pulls.load() > 0;
}

class SdlAudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Capture_ = Dir_.Path() / "capture.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", Capture_.c_str(), 1);
  }
  // SDL keeps some of the audio subsystem's allocations until it quits.
  void TearDown() override {
    SDL_Quit();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  test::TTempDir Dir_;
  fs::path Capture_;
  TCountingSource Source_;
};

TEST_F(SdlAudioOutputTest, OpensTheDeviceOnlyOnceTheFirstFrameIsShown) {
  TSdlAudioOutput output;
  ASSERT_TRUE(output.Open(TAudioFormat{}, Source_));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Source_.Pulls.load(), 0) << "the device opened before the first frame";
  EXPECT_FALSE(fs::exists(Capture_)) << "the device opened before the first frame";

  output.FrameShown();
  ASSERT_TRUE(PulledWithin(Source_, 20s)) << "the device never pulled after the first frame";
  output.FrameShown();  // a later frame changes nothing
  output.Close();
  const int pulls = Source_.Pulls.load();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Source_.Pulls.load(), pulls) << "the source was pulled after Close";
  EXPECT_GT(fs::file_size(Capture_), 0u) << "nothing reached the device";
}

// A device asked for after the frames have begun opens at once.
TEST_F(SdlAudioOutputTest, OpensAtOnceWhenTheFramesHaveBegun) {
  TSdlAudioOutput output;
  output.FrameShown();
  ASSERT_TRUE(output.Open(TAudioFormat{}, Source_));
  EXPECT_TRUE(PulledWithin(Source_, 20s)) << "the device never pulled";
  output.Close();
}

// Closed before the first frame: the device is never opened.
TEST_F(SdlAudioOutputTest, ClosedBeforeTheFirstFrameNeverOpens) {
  TSdlAudioOutput output;
  ASSERT_TRUE(output.Open(TAudioFormat{}, Source_));
  output.Close();
  output.FrameShown();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Source_.Pulls.load(), 0);
  EXPECT_FALSE(fs::exists(Capture_));
}

}  // namespace
}  // namespace qx::sdl
