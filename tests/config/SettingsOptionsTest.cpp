// The settings as command-line options: good and bad arguments, the help
// text, and the options derived from the one settings table.

#include "config/uSettingsOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qx {
namespace {

using TArgs = std::vector<std::string>;

TEST(SettingsOptions, GoodArgumentsGiveTheirOverrides) {
  struct TCase {
    TArgs Args;
    TSettingsOverrides Expected;
  };
  const TCase cases[] = {
      {{}, {}},
      {{"--speed", "150"}, {.Speed = 150}},
      {{"--speed=10"}, {.Speed = 10}},
      {{"--speed", "500"}, {.Speed = 500}},
      {{"--speed", "+20"}, {.Speed = 20}},
      {{"--no-stretch", "--proportional"}, {.Stretch = false, .Proportional = true}},
      {{"--stretch", "--no-proportional", "--sound"}, {.Stretch = true, .Proportional = false, .Sound = true}},
      {{"--no-sound", "--sound"}, {.Sound = true}},
      {{"--speed", "20", "--speed", "30"}, {.Speed = 30}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    EXPECT_EQ(ParseSettingsOptions(c.Args), c.Expected);
  }
}

TEST(SettingsOptions, BadArgumentsSayWhatIsWrong) {
  struct TCase {
    TArgs Args;
    const char* Message;
  };
  const TCase cases[] = {
      {{"--speed"}, "--speed needs a value (a whole number from 10 to 500)"},
      {{"--speed", "fast"}, "--speed: \"fast\" is not a whole number (10 to 500)"},
      {{"--speed="}, "--speed: \"\" is not a whole number (10 to 500)"},
      {{"--speed", "1.5"}, "--speed: \"1.5\" is not a whole number (10 to 500)"},
      {{"--speed", "0x64"}, "--speed: \"0x64\" is not a whole number (10 to 500)"},
      {{"--speed", "99999999999"}, "--speed: \"99999999999\" is out of range (10 to 500)"},
      {{"--speed", "9"}, "--speed: \"9\" is out of range (10 to 500)"},
      {{"--speed", "501"}, "--speed: \"501\" is out of range (10 to 500)"},
      {{"--speed", "-100"}, "--speed: \"-100\" is out of range (10 to 500)"},
      {{"--stretch=1"}, "--stretch takes no value"},
      {{"--no-sound=yes"}, "--no-sound takes no value"},
      {{"--fast"}, "unknown option \"--fast\""},
      {{"--no-speed"}, "unknown option \"--no-speed\""},
      {{"-speed", "100"}, "unknown option \"-speed\""},
      {{"--Speed", "100"}, "unknown option \"--Speed\""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    try {
      ParseSettingsOptions(c.Args);
      ADD_FAILURE() << "no error";
    } catch (const ESettingsOptionError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
  }
}

TEST(SettingsOptions, JoinAProgramsOwnOptions) {
  const TOptionTable own = {{.Name = "--window-id", .ValueName = "ID"}, {.Name = "-root"}};
  const TArgs args = {"--window-id", "0x60000E", "--speed", "45", "-root", "--no-sound"};
  const TCommandLine line({&own, &SettingsOptionTable()}, args, false);
  EXPECT_EQ(line.Value("--window-id"), "0x60000E");
  EXPECT_TRUE(line.Has("-root"));
  EXPECT_EQ(SettingsOverridesOf(line), (TSettingsOverrides{.Speed = 45, .Sound = false}));
}

TEST(SettingsOptions, OverridesReplaceOnlyWhatTheyGive) {
  const TSettings read{150, false, true, true};
  TSettings settings = read;
  TSettingsOverrides{}.ApplyTo(settings);
  EXPECT_EQ(settings, read);
  ParseSettingsOptions({"--speed", "20", "--stretch", "--no-sound"}).ApplyTo(settings);
  EXPECT_EQ(settings, (TSettings{20, true, true, false}));
}

TEST(SettingsOptions, EveryMonitorIsOffUnlessAskedAndItsOptionsHyphenateTheKey) {
  TSettings settings;
  EXPECT_FALSE(settings.EveryMonitor);
  ParseSettingsOptions({"--every-monitor"}).ApplyTo(settings);
  EXPECT_TRUE(settings.EveryMonitor);
  ParseSettingsOptions({"--no-every-monitor"}).ApplyTo(settings);
  EXPECT_FALSE(settings.EveryMonitor);
  EXPECT_THROW(ParseSettingsOptions({"--everymonitor"}), ESettingsOptionError);
  EXPECT_THROW(ParseSettingsOptions({"--every-monitor=1"}), ESettingsOptionError);
}

TEST(SettingsOptions, TheHelpNamesEveryOptionOfTheTable) {
  const std::string help = SettingsOptionsHelp();
  EXPECT_NE(help.find("--speed P"), std::string::npos) << help;
  EXPECT_NE(help.find("10 to 500 (default 100)"), std::string::npos) << help;
  for (const TSettingInfo& info : SettingsTable()) {
    EXPECT_NE(help.find(std::string(info.Help)), std::string::npos) << info.Key;
    if (info.Kind == TSettingKind::Boolean) {
      const std::string name = SettingOptionName(info);
      EXPECT_NE(help.find("--" + name + ", --no-" + name), std::string::npos) << help;
    }
  }
}

}  // namespace
}  // namespace qx
