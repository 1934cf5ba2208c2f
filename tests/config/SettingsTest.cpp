// The settings rules: the file name beside the program, the value rules on
// reading, the order of writing and the error of a failing write.

#include "config/uSettings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/TestSupport.h"
#include "config/ConfigTestSupport.h"
#include "config/uIniFile.h"

namespace qx {
namespace {

TEST(SettingsFileName, IsTheProgramsBaseNameWithIni) {
  struct TCase {
    const char* Program;
    const char* Expected;
  };
  const TCase cases[] = {
      {"C:\\Savers\\Lake.scr", "C:\\Savers\\Lake.ini"},
      {"C:\\Savers\\My.Lake.scr", "C:\\Savers\\My.Lake.ini"},
      {"C:\\Savers\\LAKE.SCR", "C:\\Savers\\LAKE.ini"},
      {"C:\\Savers\\Lake", "C:\\Savers\\Lake.ini"},
      {"C:\\Sav.ers\\Lake", "C:\\Sav.ers\\Lake.ini"},
      {"/usr/lib/savers/lake.bin", "/usr/lib/savers/lake.ini"},
      {"/opt/a.b/lake", "/opt/a.b/lake.ini"},
      {"/home/ann/bin/Evening-boats-on-the-lake-saver", "/home/ann/bin/Evening-boats-on-the-lake-saver.ini"},
      {"/usr/libexec/xscreensaver/quellmoor", "/usr/libexec/xscreensaver/quellmoor.ini"},
      {"C:\\mixed/dir\\Lake.exe", "C:\\mixed/dir\\Lake.ini"},
      {"lake.scr", "lake.ini"},
      {"lake.", "lake.ini"},
      {".scr", ".ini"},
      {"", ".ini"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    EXPECT_EQ(SettingsFileName(c.Program), c.Expected);
  }
}

TEST(ParseSettingInteger, FollowsTheValueRules) {
  struct TCase {
    std::optional<std::string> Text;
    int32_t Expected;
  };
  const TCase cases[] = {
      {std::nullopt, -1}, {"", -1},          {"100", 100},         {"-5", -5},
      {"+5", 5},          {"0x64", 100},     {"0X64", 100},        {"0xff", 255},
      {"0x", -1},         {"0xg", -1},       {"-0x10", -1},        {"abc", -1},
      {"12abc", -1},      {"1.5", -1},       {"-", -1},            {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},            {"2147483648", -1},   {"-2147483649", -1},
      {"0x7FFFFFFF", 2147483647},            {"0x80000000", -1},   {"99999999999999999999", -1},
      {"no", -1},         {"0", 0},          {"007", 7},           {" 5", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.value_or("(missing)"));
    EXPECT_EQ(ParseSettingInteger(c.Text, -1), c.Expected);
  }
}

class SettingsFileTest : public ::testing::Test {
 protected:
  TSettings ReadFile(const std::string& text) {
    test::WriteText(Path, text);
    TIniFileStore store(Path);
    return ReadSettings(store);
  }
  test::TTempDir Dir;
  std::string Path = Dir.File("Lake.ini");
};

TEST_F(SettingsFileTest, NoFileGivesTheDefaults) {
  TIniFileStore store(Path);
  EXPECT_EQ(ReadSettings(store), (TSettings{100, true, false, true}));
  EXPECT_FALSE(std::filesystem::exists(Path));
}

TEST_F(SettingsFileTest, ValuesFollowTheReadingRules) {
  struct TCase {
    const char* File;
    TSettings Expected;
  };
  const TCase cases[] = {
      {"[Config]\r\nSpeed=0x64\r\n", {100, true, false, true}},
      {"[Config]\r\nSpeed=abc\r\n", {100, true, false, true}},
      {"[Config]\r\nSpeed=\r\n", {100, true, false, true}},
      {"[Config]\r\nSpeed=-5\r\n", {-5, true, false, true}},
      {"[Config]\r\nSpeed=150\r\n", {150, true, false, true}},
      {"[Config]\r\nStretch=2\r\n", {100, true, false, true}},
      {"[Config]\r\nProportional=2\r\n", {100, true, true, true}},
      {"[Config]\r\nProportional=0x1\r\nStretch=-1\r\n", {100, true, true, true}},
      {"[Config]\r\nStretch=0\r\nProportional=1\r\n", {100, false, true, true}},
      {"[Config]\r\nSound=no\r\n", {100, true, false, true}},
      {"[Config]\r\nSound=0\r\n", {100, true, false, false}},
      {"[Other]\r\nSpeed=50\r\n", {100, true, false, true}},
      {"[config]\nSPEED = 50 \nsound=0", {50, true, false, false}},
      {"", {100, true, false, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(ReadFile(c.File), c.Expected);
  }
}

TEST_F(SettingsFileTest, ANewFileHoldsTheFiveKeysInOrder) {
  TIniFileStore store(Path);
  WriteSettings(store, TSettings{-20, false, true, false, true});
  EXPECT_EQ(test::ReadText(Path),
            "[Config]\r\nSpeed=-20\r\nStretch=0\r\nProportional=1\r\nSound=0\r\nEveryMonitor=1\r\n");
  EXPECT_EQ(ReadSettings(store), (TSettings{-20, false, true, false, true}));
}

TEST_F(SettingsFileTest, WritingKeepsOtherSectionsByteForByte) {
  const std::string before = "; saver settings\n[Other]\r\nSpeed=7\r\n  odd line\n\n[Config]\r\nSpeed=50\r\n; note\r\n"
                             "Extra = kept \r\n\r\n[Tail]\nx=1";
  test::WriteText(Path, before);
  TIniFileStore store(Path);
  WriteSettings(store, TSettings{120, true, false, true});
  EXPECT_EQ(test::ReadText(Path),
            "; saver settings\n[Other]\r\nSpeed=7\r\n  odd line\n\n[Config]\r\nSpeed=120\r\n; note\r\n"
            "Extra = kept \r\nStretch=1\nProportional=0\nSound=1\nEveryMonitor=0\n\r\n[Tail]\nx=1");
}

TEST_F(SettingsFileTest, AnUnwritableDirectoryNamesTheFullPath) {
  for (const std::string& path : {Dir.File("missing/Lake.ini"), Dir.File("plain-file/Lake.ini")}) {
    SCOPED_TRACE(path);
    test::WriteText(Dir.File("plain-file"), "not a directory");
    TIniFileStore store(path);
    try {
      WriteSettings(store, TSettings{});
      FAIL() << "no error";
    } catch (const EQxError& error) {
      EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
    }
  }
}

TEST(WriteSettings, StopsAtTheFailingWriteKeepingTheKeysBefore) {
  test::TMemoryStore store;
  store.FailingKey = "Proportional";
  try {
    WriteSettings(store, TSettings{45, false, true, false});
    FAIL() << "no error";
  } catch (const EQxError& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to /settings/Lake.ini");
  }
  EXPECT_EQ(store.Writes, (std::vector<std::string>{"Speed=45", "Stretch=0"}));
}

TEST(SettingsTable, NamesTheFiveSettingsWithTheirDefaults) {
  TSettings defaults;
  std::vector<std::string> keys;
  for (const TSettingInfo& info : SettingsTable()) {
    keys.emplace_back(info.Key);
    EXPECT_EQ(SettingValue(defaults, info), info.Default) << info.Key;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"Speed", "Stretch", "Proportional", "Sound", "EveryMonitor"}));
  EXPECT_FALSE(defaults.EveryMonitor) << "the other monitors stay black unless asked";
}

}  // namespace
}  // namespace qx
