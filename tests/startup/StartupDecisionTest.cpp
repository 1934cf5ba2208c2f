#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CaseName.h"
#include "common/uErrors.h"
#include "startup/uStartupDecision.h"

namespace qx {
namespace {

using A = TStartupAction;

struct TDecisionCase {
  std::string Program;
  std::vector<std::string> Arguments;
  TStartupAction Expected;
};

std::ostream& operator<<(std::ostream& out, const TDecisionCase& c) {
  out << c.Program;
  for (const auto& argument : c.Arguments) out << " [" << argument << "]";
  return out;
}

class DecisionTable : public ::testing::TestWithParam<TDecisionCase> {};

TEST_P(DecisionTable, GivesTheAction) {
  const TDecisionCase& c = GetParam();
  EXPECT_EQ(DecideStartup(c.Program, c.Arguments).Action, c.Expected);
}

const char* kScr = "C:\\WINDOWS\\Lake.scr";
const char* kExe = "C:\\Games\\Lake.EXE";
const char* kOther = "/usr/lib/quellmoor/lake.bin";

INSTANTIATE_TEST_SUITE_P(
    StartupDecision, DecisionTable,
    ::testing::Values(
        // Password change, whatever the extension.
        TDecisionCase{kScr, {"/a", "1234"}, A::PasswordChange},
        TDecisionCase{kExe, {"-A"}, A::PasswordChange},
        TDecisionCase{kOther, {"a"}, A::PasswordChange},
        // Still preview, whatever the extension.
        TDecisionCase{kScr, {"/p", "1234"}, A::StillPreview},
        TDecisionCase{kExe, {"-P", "1234"}, A::StillPreview},
        TDecisionCase{kOther, {"p"}, A::StillPreview},
        // Saver: full screen unless the program is an .EXE; the switch is cut to two characters.
        TDecisionCase{kScr, {"/s"}, A::FullScreenSaver},
        TDecisionCase{kScr, {"-S"}, A::FullScreenSaver},
        TDecisionCase{kScr, {"s"}, A::FullScreenSaver},
        TDecisionCase{kScr, {"/S:1234"}, A::FullScreenSaver},
        TDecisionCase{kScr, {"-sfoo"}, A::FullScreenSaver},
        TDecisionCase{kExe, {"/s"}, A::WindowedSaver},
        TDecisionCase{kOther, {"/S"}, A::FullScreenSaver},
        // Configuration dialog only for .SCR; a glued handle is ignored.
        TDecisionCase{kScr, {}, A::ConfigDialog},
        TDecisionCase{kScr, {"/c"}, A::ConfigDialog},
        TDecisionCase{kScr, {"-C"}, A::ConfigDialog},
        TDecisionCase{kScr, {"c"}, A::ConfigDialog},
        TDecisionCase{kScr, {"/c:1234"}, A::ConfigDialog},
        TDecisionCase{kScr, {"", "77"}, A::ConfigDialog},
        TDecisionCase{kExe, {}, A::WindowedSaver},
        TDecisionCase{kExe, {"/C"}, A::WindowedSaver},
        TDecisionCase{kOther, {}, A::None},
        TDecisionCase{kOther, {"/c"}, A::None},
        // Anything else: nothing, except the windowed saver of an .EXE.
        TDecisionCase{kScr, {"S1"}, A::None},
        TDecisionCase{kScr, {"/X"}, A::None},
        TDecisionCase{kScr, {"-Q"}, A::None},
        TDecisionCase{kScr, {"/"}, A::None},
        TDecisionCase{kExe, {"S1"}, A::WindowedSaver},
        TDecisionCase{kExe, {"/X"}, A::WindowedSaver},
        TDecisionCase{kOther, {"-Q"}, A::None},
        // Only a-z are upper-cased: a non-ASCII letter matches nothing.
        TDecisionCase{kScr, {"\xE9"}, A::None},
        // The extension is the last component's: a dotted directory does not count.
        TDecisionCase{"C:\\x.scr\\saver", {}, A::None},
        TDecisionCase{"/opt/x.exe/saver", {"/c"}, A::None},
        TDecisionCase{"lake.Scr", {}, A::ConfigDialog},
        TDecisionCase{"lake.scr.exe", {}, A::WindowedSaver}),
    [](const ::testing::TestParamInfo<TDecisionCase>& info) {
      // The row's number keeps apart arguments that differ only in punctuation.
      const std::string& program = info.param.Program;
      std::string name = std::to_string(info.index) + "_" + program.substr(program.find_last_of("/\\") + 1);
      for (const auto& argument : info.param.Arguments) name += "_" + argument;
      return test::IdentifierOf(name);
    });

TEST(StartupDecision, KeepsTheModeAndHandleArgumentsUpperCased) {
  const TStartupDecision decision = DecideStartup(kScr, {"/sx", "0x1f"});
  EXPECT_EQ(decision.ModeArgument, "/S");
  EXPECT_EQ(decision.HandleArgument, "0X1F");
  EXPECT_EQ(DecideStartup(kScr, {"s"}).ModeArgument, "S");
  EXPECT_EQ(DecideStartup(kScr, {}).ModeArgument, "");
  EXPECT_EQ(DecideStartup(kScr, {}).HandleArgument, "");
}

TEST(StartupDecision, TellsWindowedProgramsByTheirExtension) {
  EXPECT_TRUE(Windowed("Lake.exe"));
  EXPECT_TRUE(Windowed("C:\\A.B\\Lake.ExE"));
  EXPECT_FALSE(Windowed("Lake.scr"));
  EXPECT_FALSE(Windowed("Lake.exe.scr"));
  EXPECT_FALSE(Windowed("exe"));
  EXPECT_FALSE(Windowed(""));
  EXPECT_EQ(ProgramExtension("dir.v2/lake"), "");
  EXPECT_EQ(ProgramExtension("lake."), ".");
}

TEST(StartupDecision, OnlyThePasswordChangeRunsBesideAnotherInstance) {
  for (A action : {A::StillPreview, A::FullScreenSaver, A::WindowedSaver, A::ConfigDialog, A::None}) {
    EXPECT_TRUE(NeedsSingleInstance(action));
  }
  EXPECT_FALSE(NeedsSingleInstance(A::PasswordChange));
}

TEST(StartupDecision, ParsesDecimalWindowHandles) {
  EXPECT_EQ(ParseWindowHandle("1234"), 1234);
  EXPECT_EQ(ParseWindowHandle("+7"), 7);
  EXPECT_EQ(ParseWindowHandle("-2147483648"), -2147483648LL);
  EXPECT_EQ(ParseWindowHandle("4294967295"), 4294967295LL);
  EXPECT_EQ(ParseWindowHandle("000000000000000000012"), 12);
}

TEST(StartupDecision, RefusesHandlesThatAreNotDecimalIntegers) {
  for (const std::string text : {"", "-", "+", "12a", "0X1F", " 12", "12 ", "1.5", "4294967296",
                                 "-2147483649", "99999999999999999999999999"}) {
    SCOPED_TRACE(text);
    try {
      ParseWindowHandle(text);
      ADD_FAILURE() << "no error";
    } catch (const EQxError& error) {
      EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
  }
}

}  // namespace
}  // namespace qx
