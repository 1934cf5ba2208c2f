#include <gtest/gtest.h>

#include <filesystem>

#include "QxsceneRunner.h"
#include "common/TestSupport.h"
#include "config/uSettingsOptions.h"
#include "scene/uQXProject.h"
#include "scene/uRegionMask.h"
#include "scene/uByteWriter.h"
#include "uImageIO.h"

namespace qx {
namespace {

using nlohmann::json;
using test::TToolRun;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class QxsceneRender : public ::testing::Test {
 protected:
  void SetUp() override {
    test::WriteSmallSceneFiles(Dir);
    Build(test::SmallDescription(), "scene.qxp");
  }

  TToolRun Run(const std::vector<std::string>& arguments) { return test::RunQxscene(Dir, arguments); }

  void Build(const json& description, const std::string& name) {
    test::WriteText(Dir.File(name + ".json"), description.dump());
    const TToolRun run = Run({"build", name + ".json", "-o", name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
  }

  // The picture as the engine decodes it from the project file.
  TBitmap LoadedPicture(const std::string& name) {
    test::TRecordingMessageBox messages;
    TProject project(messages);
    EXPECT_TRUE(project.LoadFromFile(Dir.File(name)));
    return project.Picture();
  }

  TBitmap Rendered(const std::vector<std::string>& arguments, const std::string& out) {
    std::vector<std::string> all = {"render"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    all.insert(all.end(), {"--out", out});
    const TToolRun run = Run(all);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return ReadImageFile(Dir.File(out));
  }

  test::TTempDir Dir;
};

TEST_F(QxsceneRender, LandNeverMovesAndWaterRipples) {
  const TBitmap picture = LoadedPicture("scene.qxp");
  const TBitmap mask = test::SmallMask();
  const TBitmap frame = Rendered({"scene.qxp", "--frames", "6", "--seed", "1"}, "frame.png");
  ASSERT_EQ(frame.Width(), picture.Width());
  ASSERT_EQ(frame.Height(), picture.Height());
  int water = 0, moved = 0;
  for (int32_t y = 0; y < frame.Height(); ++y) {
    for (int32_t x = 0; x < frame.Width(); ++x) {
      if (ColorToCode(mask.Pixel(x, y)) == 0) {
        ASSERT_EQ(frame.Pixel(x, y), picture.Pixel(x, y)) << x << ", " << y;
      } else {
        ++water;
        moved += frame.Pixel(x, y) != picture.Pixel(x, y);
      }
    }
  }
  EXPECT_GT(moved, water / 5);
}

TEST_F(QxsceneRender, SeedRepeatsJitterAndWeather) {
  Build(test::SmallDescription({{"Waves", {{{"Jitter", 5}}, {{"Jitter", 3}}, {{"Jitter", 0}}, {{"Jitter", 0}}}},
                                {"Weather", {{"Kind", 2}, {"Count", 60}}}}),
        "rain.qxp");
  const std::vector<std::string> seven = {"rain.qxp", "--frames", "4", "--seed", "7"};
  const TBitmap first = Rendered(seven, "a.png");
  const TBitmap again = Rendered(seven, "b.png");
  EXPECT_TRUE(first == again);
  const TBitmap other = Rendered({"rain.qxp", "--frames", "4", "--seed", "8"}, "c.png");
  EXPECT_FALSE(first == other);
}

TEST_F(QxsceneRender, EveryKthFrameGoesIntoNumberedFiles) {
  const TToolRun run = Run({"render", "scene.qxp", "--frames", "6", "--every", "2", "--out-dir", "frames", "--out",
                            "last.png", "--seed", "1"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  for (const char* name : {"frames/frame-0001.png", "frames/frame-0002.png", "frames/frame-0003.png"}) {
    EXPECT_TRUE(std::filesystem::exists(Dir.File(name))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(Dir.File("frames/frame-0004.png")));
  const TBitmap third = ReadImageFile(Dir.File("frames/frame-0003.png"));
  EXPECT_TRUE(third == ReadImageFile(Dir.File("last.png"))) << "frame-0003 is frame 6, the last";
  EXPECT_FALSE(third == ReadImageFile(Dir.File("frames/frame-0001.png")));
}

// The frame sits on the screen as the saver places it.
TEST_F(QxsceneRender, SizePlacesTheFrameAsTheSaverDoes) {
  const TBitmap picture = LoadedPicture("scene.qxp");
  struct TCase {
    std::vector<std::string> Options;
    int32_t Left, Top, Width, Height;  // where the 64 x 48 picture (or its fit) lands on the 128 x 60 screen
  };
  const TCase cases[] = {
      {{"--size", "128x60"}, 32, 6, 64, 48},
      {{"--size", "128x60", "--stretch"}, 0, 0, 128, 60},
      {{"--size", "128x60", "--stretch", "--proportional"}, 24, 0, 80, 60},
      {{"--size", "40x40"}, -12, -4, 64, 48},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options[1] + (c.Options.size() > 2 ? " " + c.Options[2] : ""));
    std::vector<std::string> arguments = {"scene.qxp", "--frames", "1"};
    arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
    const TBitmap screen = Rendered(arguments, "screen.png");
    const std::string size = c.Options[1];
    ASSERT_EQ(std::to_string(screen.Width()) + "x" + std::to_string(screen.Height()), size);
    for (int32_t y = 0; y < screen.Height(); ++y) {
      for (int32_t x = 0; x < screen.Width(); ++x) {
        const bool inside = x >= c.Left && x < c.Left + c.Width && y >= c.Top && y < c.Top + c.Height;
        if (!inside) {
          ASSERT_EQ(screen.Pixel(x, y), 0u) << x << ", " << y;
        }
      }
    }
    if (c.Width == 64) {  // unfitted: the top row of the picture is land and shows as it is
      const int32_t x = std::max(c.Left, 0), y = std::max(c.Top, 0);
      EXPECT_EQ(screen.Pixel(x, y), picture.Pixel(x - c.Left, y - c.Top));
    }
  }
}

TEST_F(QxsceneRender, PackedProgramRendersLikeItsProjectFile) {
  test::WriteText(Dir.File("program.exe"), std::string(2000, 'p'));
  ASSERT_EQ(Run({"pack", "program.exe", "scene.qxp", "-o", "packed.exe"}).ExitCode, 0);
  const TBitmap fromProject = Rendered({"scene.qxp", "--frames", "3", "--seed", "2"}, "project.png");
  const TBitmap fromProgram = Rendered({"packed.exe", "--frames", "3", "--seed", "2"}, "program.png");
  EXPECT_TRUE(fromProject == fromProgram);
}

// A region built without its record (--still-regions) stays still while
// the one with a record moves.
TEST_F(QxsceneRender, ARegionWithoutARecordStaysStill) {
  test::WriteText(Dir.File("one.json"), test::SmallDescription({{"Waves", {json::object()}}}).dump());
  ASSERT_EQ(Run({"build", "one.json", "-o", "one.qxp", "--still-regions"}).ExitCode, 0);
  const TBitmap picture = LoadedPicture("one.qxp");
  const TBitmap mask = test::SmallMask();
  bool regionOneMoved = false;
  for (const char* frames : {"2", "5", "9"}) {
    SCOPED_TRACE(frames);
    const TBitmap frame = Rendered({"one.qxp", "--frames", frames, "--seed", "3"}, "f.png");
    ASSERT_EQ(frame.Width(), picture.Width());
    for (int32_t y = 0; y < frame.Height(); ++y) {
      for (int32_t x = 0; x < frame.Width(); ++x) {
        if (mask.Pixel(x, y) == MaskColors[1]) {
          ASSERT_EQ(frame.Pixel(x, y), picture.Pixel(x, y)) << "region 2 moved at " << x << ", " << y;
        }
        if (mask.Pixel(x, y) == MaskColors[0] && frame.Pixel(x, y) != picture.Pixel(x, y)) regionOneMoved = true;
      }
    }
  }
  EXPECT_TRUE(regionOneMoved);
}

// The speed the saver refuses is refused here in the same words; its
// range's ends render.
TEST_F(QxsceneRender, SpeedKeepsToTheSaversRangeAndMessage) {
  for (const char* speed : {"9", "501", "9999", "-100", "fast"}) {
    SCOPED_TRACE(speed);
    std::string saverMessage;
    try {
      ParseSettingsOptions({"--speed", speed});
    } catch (const ESettingsOptionError& error) {
      saverMessage = error.what();
    }
    ASSERT_FALSE(saverMessage.empty());
    const TToolRun run = Run({"render", "scene.qxp", "--frames", "1", "--out", "f.png", "--speed", speed});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(Contains(run.Err, "qxscene render: " + saverMessage + "\n")) << run.Err;
  }
  for (const char* speed : {"10", "500"}) {
    SCOPED_TRACE(speed);
    EXPECT_EQ(Run({"render", "scene.qxp", "--frames", "2", "--out", "f.png", "--speed", speed}).ExitCode, 0);
  }
}

TEST_F(QxsceneRender, CommandLineMistakesAreNamed) {
  struct TCase {
    std::vector<std::string> Arguments;
    const char* Expected;
  };
  const TCase cases[] = {
      {{"scene.qxp", "--out", "f.png"}, "--frames N is missing"},
      {{"scene.qxp", "--frames", "0", "--out", "f.png"}, "--frames: \"0\" is out of range (1 to 100000)"},
      {{"scene.qxp", "--frames", "two", "--out", "f.png"}, "--frames: \"two\" is not a whole number (1 to 100000)"},
      {{"scene.qxp", "--frames", "2", "--out", "f.png", "-o", "g.png"}, "--out is given more than once"},
      {{"scene.qxp", "--frames", "2"}, "nothing to write"},
      {{"scene.qxp", "--frames", "2", "--every", "2", "--out", "f.png"}, "--every and --out-dir go together"},
      {{"scene.qxp", "--frames", "2", "--out", "f.png", "--stretch"}, "--stretch needs --size"},
      {{"scene.qxp", "--frames", "2", "--out", "f.png", "--size", "10x0"}, "--size height: \"0\" is out of range"},
      {{"scene.qxp", "--frames", "2", "--out", "f.png", "--size", "10"}, "not of the form WIDTHxHEIGHT"},
      {{"scene.qxp", "--frames", "2", "--out", "f.png", "--size", "16384x16384"}, "larger than a frame may be"},
      {{"scene.qxp", "--frames", "2", "--out", "f.png", "--size", "100x80", "--proportional"},
       "--proportional only works with --stretch"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    std::vector<std::string> arguments = {"render"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const TToolRun run = Run(arguments);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(Contains(run.Err, c.Expected)) << run.Err;
  }
}

}  // namespace
}  // namespace qx
