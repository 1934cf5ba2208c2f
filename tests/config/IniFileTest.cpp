// The portable INI store: finding sections and keys, keeping every other
// byte, never leaving a half-written file, refusing what is not a small
// regular file.

#include "config/uIniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "config/ConfigTestSupport.h"
#include "config/uSettings.h"

#if defined(__unix__)
#include <sys/stat.h>
#endif

namespace qx {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class IniFileTest : public ::testing::Test {
 protected:
  test::TTempDir Dir;
  std::string Path = Dir.File("Lake.ini");
  TIniFileStore Store{Path};
};

TEST_F(IniFileTest, FindsSectionsAndKeysWhateverTheirCase) {
  test::WriteText(Path,
                  "Speed=1\r\n"
                  "[Other]\r\nSpeed=2\r\n"
                  "[ config ]\r\n; Speed=3\r\nno equals here\r\n  sPeEd  =  \"4\"  \r\nSpeed=5\r\nName='x'\r\n"
                  "[CONFIG]\r\nSound=6\r\n");
  struct TCase {
    const char* Section;
    const char* Key;
    std::optional<std::string> Expected;
  };
  const TCase cases[] = {
      {"Config", "Speed", "4"},     {"CONFIG", "SPEED", "4"}, {"Other", "speed", "2"},
      {"Config", "Name", "x"},      {"Config", "Sound", std::nullopt},  // only the first section of a name counts
      {"Config", "no equals here", std::nullopt},                         {"Missing", "Speed", std::nullopt},
      {"Config", "; Speed", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
    EXPECT_EQ(Store.Read(c.Section, c.Key), c.Expected);
  }
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLine) {
  struct TCase {
    std::string Before;
    const char* Key;
    std::string After;
  };
  const TCase cases[] = {
      {"", "Speed", "[Config]\r\nSpeed=9\r\n"},
      {"[A]\nx=1", "Speed", "[A]\nx=1\n[Config]\nSpeed=9\n"},
      {"[config]\r\n SPEED = 50 ; old\r\nSound=1\r\n", "Speed", "[config]\r\n SPEED =9\r\nSound=1\r\n"},
      {"[Config]\r\nSound=1", "Speed", "[Config]\r\nSound=1\r\nSpeed=9\r\n"},
      {"[Config]\n\n\n[Next]\n", "Speed", "[Config]\nSpeed=9\n\n\n[Next]\n"},
      {"[Config]\nSound=1\n\n[Next]\n", "Speed", "[Config]\nSound=1\nSpeed=9\n\n[Next]\n"},
      {"[Config]", "Speed", "[Config]\r\nSpeed=9\r\n"},
      {"\xEF\xBB\xBFjunk\0bytes\r\n[Config]\r\n"s, "Speed", "\xEF\xBB\xBFjunk\0bytes\r\n[Config]\r\nSpeed=9\r\n"s},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Before);
    test::WriteText(Path, c.Before);
    EXPECT_TRUE(Store.Write("Config", c.Key, "9"));
    EXPECT_EQ(test::ReadText(Path), c.After);
  }
}

// A file that ends in a carriage return without its line feed: a write that
// appends a line behind it must not change what that last line reads.
TEST_F(IniFileTest, ALoneCarriageReturnAtTheEndReadsTheSameAfterAWrite) {
  struct TCase {
    const char* Name;
    std::string Before;
    const char* Key;
    std::string After;  // empty: not compared
  };
  const TCase cases[] = {
      {"last line of the section", "[Config]\nSpeed=1\nStretch=1\r", "Sound",
       "[Config]\nSpeed=1\nStretch=1\r\nSound=9\n"},
      {"last line of another section", "[Other]\nStretch=1\r", "Speed", "[Other]\nStretch=1\r\n[Config]\nSpeed=9\n"},
      {"the fuzzer's find",
       "[Config]\x0f\nSpeed=120\x02\0\x82\0\0\0\0\0\0\0\0h=1\r\x01Pr]\x0f\nSpeed=120\r\nStretch=1[\r"s,
       "Proportional", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteText(Path, c.Before);
    std::vector<std::optional<std::string>> before;
    for (const TSettingInfo& info : SettingsTable()) before.push_back(Store.Read("Config", std::string(info.Key)));
    ASSERT_TRUE(Store.Write("Config", c.Key, "9"));
    if (!c.After.empty()) {
      EXPECT_EQ(test::ReadText(Path), c.After);
    }
    for (size_t k = 0; k < SettingsTable().size(); ++k) {
      const std::string key(SettingsTable()[k].Key);
      SCOPED_TRACE(key);
      EXPECT_EQ(Store.Read("Config", key), key == c.Key ? std::optional<std::string>("9") : before[k]);
    }
  }
}

TEST_F(IniFileTest, RefusesNamesAndValuesThatWouldNotReadBack) {
  test::WriteText(Path, "[Config]\r\nSpeed=1\r\n");
  EXPECT_FALSE(Store.Write("Config", "Speed", "1\r\nSound=0"));
  EXPECT_FALSE(Store.Write("Config", "a=b", "1"));
  EXPECT_FALSE(Store.Write("Config", "", "1"));
  EXPECT_FALSE(Store.Write("Con]fig", "Speed", "1"));
  EXPECT_FALSE(Store.Write("Config", " Speed", "1"));
  EXPECT_EQ(test::ReadText(Path), "[Config]\r\nSpeed=1\r\n");
}

// Stops every write between the complete new file and the rename, as a
// failure or a kill there would.
class TInterruptedStore : public TIniFileStore {
 public:
  using TIniFileStore::TIniFileStore;
  std::string NewFileContent;
  std::vector<std::string> NewFilePaths;

 protected:
  bool BeforeReplace(const std::string& newFilePath) override {
    NewFileContent = test::ReadText(newFilePath);
    NewFilePaths.push_back(newFilePath);
    return false;
  }
};

// Every name in the folder.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(IniFileTest, AnInterruptedWriteLeavesTheOldFileWhole) {
  const std::string before = "[Config]\r\nSpeed=50\r\n";
  test::WriteText(Path, before);
  TInterruptedStore store(Path);
  EXPECT_FALSE(store.Write("Config", "Speed", "120"));
  EXPECT_EQ(store.NewFileContent, "[Config]\r\nSpeed=120\r\n");
  EXPECT_EQ(test::ReadText(Path), before);
  EXPECT_EQ(NamesIn(Dir.Path()), std::vector<std::string>{"Lake.ini"});
  EXPECT_THROW(WriteSettings(store, TSettings{}), EQxError);
  EXPECT_EQ(test::ReadText(Path), before);
}

TEST_F(IniFileTest, AnInterruptedFirstWriteCreatesNoFile) {
  TInterruptedStore store(Path);
  EXPECT_FALSE(store.Write("Config", "Speed", "120"));
  EXPECT_FALSE(fs::exists(Path));
}

// The new file is made fresh beside the settings file, under a name that
// changes from write to write, so none can be planted there ahead.
TEST_F(IniFileTest, EachWriteFillsAFreshFileOfItsOwnBesideTheSettingsFile) {
  TInterruptedStore store(Path);
  EXPECT_FALSE(store.Write("Config", "Speed", "120"));
  EXPECT_FALSE(store.Write("Config", "Speed", "120"));
  ASSERT_EQ(store.NewFilePaths.size(), 2u);
  EXPECT_NE(store.NewFilePaths[0], store.NewFilePaths[1]);
  for (const std::string& newFile : store.NewFilePaths) {
    EXPECT_EQ(fs::path(newFile).parent_path(), Dir.Path());
    EXPECT_EQ(fs::path(newFile).filename().string().rfind("Lake.ini.new-", 0), 0u) << newFile;
  }
}

// What was planted at the name the writer once used (a file a killed write
// left, a link to someone's file) is neither written through nor renamed
// over the settings file.
TEST_F(IniFileTest, APlantedNewFileOrLinkIsNeitherFollowedNorUsed) {
  const std::string planted = Path + ".new";
  const std::string victim = Dir.File("victim.txt");
  struct TCase {
    const char* Name;
    bool Link;
  };
  for (const TCase& c : {TCase{"a file left by a killed write", false}, TCase{"a link", true}}) {
    SCOPED_TRACE(c.Name);
    test::WriteText(Path, "[Config]\r\nSpeed=50\r\n");
    test::WriteText(victim, "keep");
    fs::remove(planted);
    if (c.Link) {
      fs::create_symlink(victim, planted);
    } else {
      test::WriteText(planted, std::string(5000, 'x'));
    }
    EXPECT_TRUE(Store.Write("Config", "Speed", "9"));
    EXPECT_EQ(test::ReadText(Path), "[Config]\r\nSpeed=9\r\n");
    EXPECT_EQ(fs::symlink_status(Path).type(), fs::file_type::regular);
    EXPECT_EQ(test::ReadText(victim), "keep");
    EXPECT_EQ(fs::symlink_status(planted).type(), c.Link ? fs::file_type::symlink : fs::file_type::regular);
    EXPECT_EQ(NamesIn(Dir.Path()), (std::vector<std::string>{"Lake.ini", "Lake.ini.new", "victim.txt"}));
  }
}

TEST_F(IniFileTest, AWriteKeepsTheFilesPermissions) {
  test::WriteText(Path, "[Config]\r\n");
  const fs::perms perms = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(Path, perms);
  EXPECT_TRUE(Store.Write("Config", "Speed", "9"));
  EXPECT_EQ(fs::status(Path).permissions(), perms);
}

TEST_F(IniFileTest, AFileWithoutWritePermissionIsNotReplaced) {
  test::WriteText(Path, "[Config]\r\nSpeed=50\r\n");
  fs::permissions(Path, fs::perms::owner_read);
  if (std::ofstream(Path, std::ios::app)) GTEST_SKIP() << "this user writes files without write permission";
  EXPECT_FALSE(Store.Write("Config", "Speed", "9"));
  EXPECT_EQ(test::ReadText(Path), "[Config]\r\nSpeed=50\r\n");
}

TEST_F(IniFileTest, AFileAboveTheCapReadsAsMissingAndIsNotWritten) {
  std::string big = "[Config]\r\nSpeed=50\r\n";
  big.resize(TIniFileStore::kMaxFileSize + 1, ' ');
  test::WriteText(Path, big);
  EXPECT_EQ(Store.Read("Config", "Speed"), std::nullopt);
  EXPECT_FALSE(Store.Write("Config", "Speed", "9"));
  EXPECT_EQ(fs::file_size(Path), big.size());

  big.resize(TIniFileStore::kMaxFileSize);
  test::WriteText(Path, big);
  EXPECT_EQ(Store.Read("Config", "Speed"), "50");
}

TEST_F(IniFileTest, WhatIsNotARegularFileReadsAsMissingAndIsNotWritten) {
  std::vector<std::string> paths = {Dir.Path().string()};
#if defined(__unix__)
  paths.push_back("/dev/null");
  const std::string fifo = Dir.File("fifo.ini");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  paths.push_back(fifo);
#endif
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    TIniFileStore store(path);
    EXPECT_EQ(store.Read("Config", "Speed"), std::nullopt);
    EXPECT_EQ(ReadSettings(store), TSettings{});
    EXPECT_FALSE(store.Write("Config", "Speed", "9"));
  }
#if defined(__unix__)
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
#endif
}

}  // namespace
}  // namespace qx
