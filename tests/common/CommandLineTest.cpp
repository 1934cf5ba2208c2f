// The table-driven command-line parser: values, ranges, missing values,
// unknown options, "--x=value", repeats, and the help and messages made
// from the same table.

#include "common/uCommandLine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qx {
namespace {

using TArgs = std::vector<std::string>;

const TOptionTable& Table() {
  static const TOptionTable table = {
      {.Name = "--out", .Alias = "-o", .ValueName = "FILE", .Help = "where it goes"},
      {.Name = "--frames", .ValueName = "N", .Help = "how many\nframes", .Range = TWholeRange{1, 500}},
      {.Name = "--json", .Help = "as JSON"},
      {.Name = "--at", .ValueName = "X,Y", .Repeat = TRepeat::Collected},
      {.Name = "--seed", .ValueName = "S", .Repeat = TRepeat::LastWins},
      {.Name = "--sound", .Help = "play", .Repeat = TRepeat::LastWins, .Negatable = true},
  };
  return table;
}

TCommandLine Parse(const TArgs& args, bool positionals = true) { return TCommandLine({&Table()}, args, positionals); }

TEST(CommandLine, ValuesFlagsAndPositionalsInAnyOrder) {
  struct TCase {
    TArgs Args;
    std::optional<std::string> Out;
    bool Json;
    TArgs Positionals;
  };
  const TCase cases[] = {
      {{}, std::nullopt, false, {}},
      {{"in.qxp", "--out", "a.png"}, "a.png", false, {"in.qxp"}},
      {{"--out=a.png", "in.qxp", "--json"}, "a.png", true, {"in.qxp"}},
      {{"-o", "a.png", "-"}, "a.png", false, {"-"}},
      {{"-o=b.png"}, "b.png", false, {}},
      {{"--out="}, "", false, {}},
      {{"--out", "--json"}, "--json", false, {}},  // a value may start with a dash
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const TCommandLine line = Parse(c.Args);
    EXPECT_EQ(line.Value("--out"), c.Out);
    EXPECT_EQ(line.Has("--json"), c.Json);
    EXPECT_EQ(line.Positionals(), c.Positionals);
  }
}

TEST(CommandLine, RangedValuesAreHeldToTheirRange) {
  EXPECT_EQ(Parse({"--frames", "1"}).WholeNumber("--frames"), 1);
  EXPECT_EQ(Parse({"--frames=+500"}).WholeNumber("--frames"), 500);
  EXPECT_EQ(Parse({}).WholeNumber("--frames"), std::nullopt);
}

TEST(CommandLine, RepeatsAreRefusedCollectedOrTheLastWins) {
  EXPECT_EQ(Parse({"--at", "1,2", "--at=3,4"}).Values("--at"), (TArgs{"1,2", "3,4"}));
  EXPECT_EQ(Parse({"--seed", "1", "--seed", "2"}).Value("--seed"), "2");
  const TCommandLine negated = Parse({"--sound", "--no-sound"});
  ASSERT_EQ(negated.Uses().size(), 2u);
  EXPECT_FALSE(negated.Uses()[0].Negated);
  EXPECT_TRUE(negated.Uses()[1].Negated);
}

TEST(CommandLine, MistakesAreRefusedInOneStyle) {
  struct TCase {
    TArgs Args;
    const char* Message;
  };
  const TCase cases[] = {
      {{"--colour"}, "unknown option \"--colour\""},
      {{"-x"}, "unknown option \"-x\""},
      {{"--json=1"}, "--json takes no value"},
      {{"--no-sound=yes"}, "--no-sound takes no value"},
      {{"--no-json"}, "unknown option \"--no-json\""},
      {{"--out"}, "--out needs a value"},
      {{"a", "-o"}, "-o needs a value"},
      {{"--frames"}, "--frames needs a value (a whole number from 1 to 500)"},
      {{"--frames", "x"}, "--frames: \"x\" is not a whole number (1 to 500)"},
      {{"--frames="}, "--frames: \"\" is not a whole number (1 to 500)"},
      {{"--frames", "1.5"}, "--frames: \"1.5\" is not a whole number (1 to 500)"},
      {{"--frames", "+-3"}, "--frames: \"+-3\" is not a whole number (1 to 500)"},
      {{"--frames", "0"}, "--frames: \"0\" is out of range (1 to 500)"},
      {{"--frames", "501"}, "--frames: \"501\" is out of range (1 to 500)"},
      {{"--frames", "99999999999999999999"}, "--frames: \"99999999999999999999\" is out of range (1 to 500)"},
      {{"--out", "a", "-o", "b"}, "--out is given more than once"},
      {{"--json", "--json"}, "--json is given more than once"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    try {
      Parse(c.Args);
      ADD_FAILURE() << "accepted";
    } catch (const ECommandLineError& error) {
      EXPECT_EQ(std::string(error.what()), c.Message);
    }
  }
}

TEST(CommandLine, AProgramWithoutPositionalsRefusesThem) {
  try {
    Parse({"lake.qxp"}, false);
    ADD_FAILURE() << "accepted";
  } catch (const ECommandLineError& error) {
    EXPECT_EQ(std::string(error.what()), "unexpected argument \"lake.qxp\"");
  }
}

TEST(CommandLine, ANameOutsideTheTableIsTheProgramsMistake) {
  EXPECT_THROW(Parse({}).Has("--colour"), std::logic_error);
  EXPECT_THROW(Parse({}).WholeNumber("--out"), std::logic_error);
  EXPECT_THROW(OptionUsage(Table(), "--colour"), std::logic_error);
}

TEST(CommandLine, HelpAndSynopsisComeFromTheTable) {
  EXPECT_EQ(OptionsHelp(Table(), 18),
            "  -o, --out FILE  where it goes\n"
            "  --frames N      how many\n"
            "                  frames\n"
            "  --json          as JSON\n"
            "  --sound, --no-sound\n"
            "                  play\n");
  const TOptionTable longAlias = {{.Name = "--window-id", .Alias = "-window-id", .ValueName = "ID", .Help = "into it"}};
  EXPECT_EQ(OptionsHelp(longAlias, 8), "  --window-id ID, -window-id ID\n        into it\n");
  EXPECT_EQ(OptionUsage(Table(), "--frames"), "--frames N");
  EXPECT_EQ(OptionUsage(Table(), "--json"), "--json");
}

TEST(CommandLine, HelpIsFoundAnywhere) {
  EXPECT_TRUE(AsksForHelp({"a", "--help"}));
  EXPECT_TRUE(AsksForHelp({"-h"}));
  EXPECT_FALSE(AsksForHelp({"--helper", "h"}));
}

TEST(CommandLine, MessagesQuoteNameRangesAndHint) {
  EXPECT_EQ(Quoted("x y"), "\"x y\"");
  EXPECT_EQ(RangeText(10, 500), "10 to 500");
  EXPECT_EQ(CannotOpenMessage("/nonexistent", ENOENT), "Cannot open /nonexistent: No such file or directory");
  EXPECT_EQ(CannotOpenMessage("a", std::make_error_code(std::errc::permission_denied)),
            "Cannot open a: Permission denied");
  EXPECT_EQ(UsageErrorReport("qxscene render", "--frames N is missing"),
            "qxscene render: --frames N is missing\nsee 'qxscene render --help'\n");
}

}  // namespace
}  // namespace qx
