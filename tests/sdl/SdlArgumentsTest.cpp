// The Linux saver's command line: what each form selects, and that every
// mistake is refused with a message naming it.

#include "SdlArguments.h"

#include <gtest/gtest.h>

namespace qx::sdl {
namespace {

using TArgs = std::vector<std::string>;

TEST(SdlArgumentsTest, NoArgumentsRunFullScreenOnTheOwnScene) {
  const TSdlOptions options = ParseSdlArguments({}, std::nullopt);
  EXPECT_EQ(options.Mode, TDisplayMode::FullScreen);
  EXPECT_TRUE(options.SceneFile.empty());
  EXPECT_FALSE(options.WindowId);
  EXPECT_FALSE(options.Overrides.Speed || options.Overrides.Stretch || options.Overrides.Proportional ||
               options.Overrides.Sound);
}

struct TWindowCase {
  TArgs Args;
  std::optional<std::string> Environment;
  TDisplayMode Mode;
  std::optional<uint64_t> WindowId;
};

TEST(SdlArgumentsTest, WindowFormsAndTheScreensaverVariable) {
  const std::vector<TWindowCase> cases = {
      {{"--window"}, std::nullopt, TDisplayMode::Windowed, std::nullopt},
      {{"-window"}, std::nullopt, TDisplayMode::Windowed, std::nullopt},
      // An explicit own window wins over the variable.
      {{"--window"}, "0x60000E", TDisplayMode::Windowed, std::nullopt},
      {{"--window-id", "0x60000E"}, std::nullopt, TDisplayMode::Embedded, 0x60000E},
      {{"-window-id", "6291470"}, std::nullopt, TDisplayMode::Embedded, 6291470},
      {{"--window-id=0x1a"}, std::nullopt, TDisplayMode::Embedded, 0x1a},
      // The settings tool's preview: the id given wins over the variable.
      {{"-root", "--window-id", "0x400003"}, "0x60000E", TDisplayMode::Embedded, 0x400003},
      {{"-root"}, "0x60000E", TDisplayMode::Embedded, 0x60000E},
      {{"-root"}, std::nullopt, TDisplayMode::Embedded, std::nullopt},  // the display's root window
      {{}, "0X60000E", TDisplayMode::Embedded, 0x60000E},
  };
  for (const TWindowCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args) + " XSCREENSAVER_WINDOW=" + c.Environment.value_or("(unset)"));
    const TSdlOptions options = ParseSdlArguments(c.Args, c.Environment);
    EXPECT_EQ(options.Mode, c.Mode);
    EXPECT_EQ(options.WindowId, c.WindowId);
  }
}

TEST(SdlArgumentsTest, SceneFramesStatsFpsAndSettings) {
  const TSdlOptions options = ParseSdlArguments(
      {"--scene", "lake.scr", "--fps", "--frames", "625", "--stats", "--speed", "200", "--no-stretch",
       "--proportional", "--no-sound"},
      std::nullopt);
  EXPECT_EQ(options.SceneFile, "lake.scr");
  EXPECT_TRUE(options.ShowFps);
  EXPECT_EQ(options.Frames, 625);
  EXPECT_TRUE(options.Stats);
  EXPECT_EQ(options.Overrides.Speed, 200);
  EXPECT_EQ(options.Overrides.Stretch, false);
  EXPECT_EQ(options.Overrides.Proportional, true);
  EXPECT_EQ(options.Overrides.Sound, false);
}

TEST(SdlArgumentsTest, SeedAndHoldForComparingTheScreenWithARender) {
  const TSdlOptions options = ParseSdlArguments({"--frames", "50", "--hold", "--seed", "2147483647"}, std::nullopt);
  EXPECT_TRUE(options.Hold);
  EXPECT_EQ(options.Seed, 2147483647u);
  EXPECT_EQ(ParseSdlArguments({"--seed=0"}, std::nullopt).Seed, 0u);
  EXPECT_FALSE(ParseSdlArguments({}, std::nullopt).Seed.has_value());
}

TEST(SdlArgumentsTest, SpeedIndexTakesTheSpeedOfThatTablePosition) {
  const std::vector<std::pair<std::string, int32_t>> cases = {{"0", 10}, {"10", 100}, {"17", 240}, {"20", 500}};
  for (const auto& [position, speed] : cases) {
    SCOPED_TRACE(position);
    EXPECT_EQ(ParseSdlArguments({"--speed-index", position}, std::nullopt).Overrides.Speed, speed);
  }
}

TEST(SdlArgumentsTest, MistakesAreRefusedNamingThem) {
  const std::vector<std::pair<TArgs, std::string>> cases = {
      {{"--bogus"}, "--bogus"},
      {{"--scene"}, "--scene"},
      {{"--scene="}, "--scene"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "ten"}, "--frames"},
      {{"--frames", "5x"}, "--frames"},
      {{"--window-id", "0"}, "--window-id"},
      {{"--window-id", "0x"}, "--window-id"},
      {{"--window-id", "12ab"}, "--window-id"},
      {{"--window-id", "0x1FFFFFFFF"}, "--window-id"},
      {{"--window-id"}, "--window-id"},
      {{"--window", "--window-id", "5"}, "--window"},
      {{"--speed-index", "21"}, "--speed-index"},
      {{"--speed-index", "-1"}, "--speed-index"},
      {{"--speed", "fast"}, "speed"},
      {{"--stats"}, "--frames"},
      {{"--hold"}, "--frames"},
      {{"--seed", "-1"}, "--seed"},
      {{"--seed", "2147483648"}, "--seed"},
      {{"--seed"}, "--seed"},
  };
  for (const auto& [args, named] : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    try {
      ParseSdlArguments(args, std::nullopt);
      ADD_FAILURE() << "accepted";
    } catch (const EUsageError& error) {
      EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
    }
  }
}

TEST(SdlArgumentsTest, AddToXScreenSaverStandsAlone) {
  EXPECT_TRUE(ParseSdlArguments({"--add-to-xscreensaver"}, std::nullopt).AddToXScreenSaver);
  EXPECT_FALSE(ParseSdlArguments({}, std::nullopt).AddToXScreenSaver);
  EXPECT_THROW(ParseSdlArguments({"--add-to-xscreensaver", "--window"}, std::nullopt), EUsageError);
}

TEST(SdlArgumentsTest, ABadScreensaverVariableIsRefused) {
  EXPECT_THROW(ParseSdlArguments({}, "nonsense"), EUsageError);
}

TEST(SdlArgumentsTest, HelpNamesEveryOption) {
  const std::string help = SdlUsage();
  for (const char* option : {"--scene", "--window", "-root", "--window-id", "--fps", "--frames", "--stats", "--version",
                             "--hold", "--seed", "--speed", "--no-stretch", "--proportional", "--no-sound",
                             "--speed-index", "--add-to-xscreensaver"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace qx::sdl
