#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"
#include "render/uStretch.h"
#include "saver/SaverFakes.h"
#include "common/SceneFixtures.h"
#include "scene/uQXProject.h"
#include "startup/uStillPreview.h"

namespace qx {
namespace {

using test::TDirectoryTempFiles;
using test::TRecordingMessageBox;

class StillPreviewTest : public ::testing::Test {
 protected:
  std::string Program() const { return ProgramDir.File("lake.scr"); }

  // The picture as the project loads it, stretched the preview's way.
  TBitmap Expected(const TProjectFileContents& scene, int32_t width, int32_t height) {
    const std::string file = ProgramDir.File("reference.qxp");
    WriteFileBytes(file, SerializeProject(scene));
    TRecordingMessageBox silent;
    TProject project(silent);
    EXPECT_TRUE(project.LoadFromFile(file));
    TBitmap expected(width, height);
    StretchDraw(project.Picture(), expected);
    return expected;
  }

  test::TTempDir ProgramDir;
  TDirectoryTempFiles Temp;
  TRecordingMessageBox Messages;
};

TEST_F(StillPreviewTest, StretchesThePictureAndRemovesTheProjectFile) {
  const TProjectFileContents scene = test::QuadrantScene(40, 30);
  test::WriteProgram(Program(), {SerializeProject(scene), test::EntryPadding(), test::WaveFileBytes(10, 100)});

  const auto preview = RenderStillPreview(Program(), Temp, Messages, 152, 112);

  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(*preview, Expected(scene, 152, 112));
  EXPECT_EQ(preview->Pixel(0, 0), Expected(scene, 152, 112).Pixel(0, 0));
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_TRUE(Temp.Files().empty()) << "only the project was extracted, and it is gone";
  // Cleared before the extraction, deleted once loaded.
  EXPECT_EQ(Temp.Deleted, std::vector<std::string>(2, Temp.Directory() + "~QXTemp.QXP"));
}

TEST_F(StillPreviewTest, AFailedLoadIsShownAndStillRemovesTheFile) {
  TBytes broken = SerializeProject(test::QuadrantScene(40, 30));
  broken[0] = 'X';  // not a project file
  test::WriteProgram(Program(), {broken});

  EXPECT_FALSE(RenderStillPreview(Program(), Temp, Messages, 152, 112).has_value());

  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_NE(Messages.Messages[0].Text.find("~QXTemp.QXP"), std::string::npos);
  EXPECT_TRUE(Temp.Files().empty());
}

TEST_F(StillPreviewTest, AProgramWithoutAPackageDrawsNothingAndSaysNothing) {
  WriteFileBytes(Program(), test::ProgramCode());
  EXPECT_FALSE(RenderStillPreview(Program(), Temp, Messages, 152, 112).has_value());
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_TRUE(Temp.Files().empty());
}

TEST_F(StillPreviewTest, ATargetWithoutAreaDrawsNothing) {
  test::WriteProgram(Program(), {SerializeProject(test::QuadrantScene(40, 30))});
  for (const auto& [width, height] : {std::pair{0, 112}, std::pair{152, 0}, std::pair{-5, -5}}) {
    EXPECT_FALSE(RenderStillPreview(Program(), Temp, Messages, width, height).has_value());
    EXPECT_TRUE(Temp.Files().empty());
  }
}

// A preview window that turns visible after a number of tests, or never is one.
class TFakePreviewWindow : public IPreviewWindow {
 public:
  bool IsWindow() override { return Exists; }
  bool IsVisible() override { return ++Tests > TestsBeforeVisible; }
  void ProcessMessages() override { ++Pumps; }
  bool Exists = true;
  int TestsBeforeVisible = 0;
  int Tests = 0;
  int Pumps = 0;
};

TEST(PreviewWindowWait, WaitsWhileHandlingMessagesUntilVisible) {
  test::TFakeClock clock;
  TFakePreviewWindow window;
  window.TestsBeforeVisible = 3;
  EXPECT_EQ(WaitForPreviewWindow(window, clock), TPreviewWait::Visible);
  EXPECT_EQ(window.Pumps, 3);
}

TEST(PreviewWindowWait, RefusesAHandleThatIsNoWindow) {
  test::TFakeClock clock;
  TFakePreviewWindow window;
  window.Exists = false;
  EXPECT_EQ(WaitForPreviewWindow(window, clock), TPreviewWait::NotAWindow);
  EXPECT_EQ(window.Pumps, 0);
}

TEST(PreviewWindowWait, GivesUpAfterFiveSecondsAlsoAcrossTheTickWrap) {
  test::TFakeClock clock(0xFFFFFFFFu - 1000);
  TFakePreviewWindow window;
  window.TestsBeforeVisible = 1 << 30;
  EXPECT_EQ(WaitForPreviewWindow(window, clock), TPreviewWait::TimedOut);
  EXPECT_EQ(static_cast<uint32_t>(clock.Now - (0xFFFFFFFFu - 1000)), 5000u);
}

}  // namespace
}  // namespace qx
