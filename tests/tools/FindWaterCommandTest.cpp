#include <gtest/gtest.h>

#include "QxsceneRunner.h"
#include "common/TestSupport.h"
#include "making/uWaterFinder.h"
#include "uImageIO.h"

namespace qx {
namespace {

using test::TToolRun;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class QxsceneFindWater : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path photo = test::SourceDir() / "tests" / "making" / "water-photos" / "deck-lake.jpg";
    std::filesystem::copy_file(photo, Dir.Path() / "lake.jpg");
  }
  TToolRun Run(const std::vector<std::string>& arguments) { return test::RunQxscene(Dir, arguments); }
  test::TTempDir Dir;
};

TEST_F(QxsceneFindWater, WritesTheFindersMaskWhiteOnBlack) {
  const TToolRun run = Run({"find-water", "lake.jpg", "--at", "300,200", "--at=700,190", "--not", "40,40", "--out",
                            "mask.png"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const TBitmap photo = ReadImageFile((Dir.Path() / "lake.jpg").string());
  const TBitmap written = ReadImageFile((Dir.Path() / "mask.png").string());
  const TWaterMask mask = FindWater(photo, {{{300, 200}, {700, 190}}, {{40, 40}}});
  ASSERT_EQ(written.Width(), photo.Width());
  ASSERT_EQ(written.Height(), photo.Height());
  for (int32_t y = 0; y < photo.Height(); ++y) {
    for (int32_t x = 0; x < photo.Width(); ++x) {
      const TPixel expected = mask.Pixels[static_cast<size_t>(y) * mask.Width + x] ? kWhite : 0;
      ASSERT_EQ(written.Pixel(x, y) & kWhite, expected) << "at " << x << "," << y;
    }
  }
  EXPECT_TRUE(Contains(run.Out, std::to_string(mask.Count()) + " of 960 x 600 pixels are water")) << run.Out;
}

TEST_F(QxsceneFindWater, MistakesAreNamed) {
  struct TCase {
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Expected;
  };
  const TCase cases[] = {
      {{"lake.jpg", "--out", "m.png"}, 2, "--at X,Y is missing"},
      {{"lake.jpg", "--at", "300,200"}, 2, "--out MASK.png is missing"},
      {{"lake.jpg", "--at", "300", "--out", "m.png"}, 2, "--at wants X,Y, not \"300\""},
      {{"lake.jpg", "--at", "300,2x", "--out", "m.png"}, 2, "--at: \"2x\" is not a whole number"},
      {{"lake.jpg", "--at", "300,200", "--not", "-5,3", "--out", "m.png"}, 2, "--not: \"-5\" is out of range"},
      {{"--at", "300,200", "--out", "m.png"}, 2, "one PHOTO"},
      {{"lake.jpg", "--at", "960,10", "--out", "m.png"}, 1, "The tap 960,10 lies outside the photo (960 x 600)"},
      {{"missing.jpg", "--at", "1,1", "--out", "m.png"}, 1, "missing.jpg"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Expected);
    std::vector<std::string> arguments = {"find-water"};
    arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
    const TToolRun run = Run(arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_TRUE(Contains(run.Err, c.Expected)) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir.Path() / "m.png"));
  }
}

TEST_F(QxsceneFindWater, HelpSaysWhatItWrites) {
  const TToolRun run = Run({"find-water", "--help"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(Contains(run.Out, "white where it found water")) << run.Out;
}

}  // namespace
}  // namespace qx
