// Quellmoor joins the user's XScreenSaver list: one entry at the end of
// the programs list, the rest of the file byte for byte as it was; nothing
// when it is there already; a missing file made of the system's list and
// ours; the old file kept as .bak, the new one renamed over it.

#include "SdlXScreenSaverList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/TestSupport.h"
#include "common/uErrors.h"

namespace qx::sdl {
namespace {

namespace fs = std::filesystem;

const std::string kOurs = "\t\t\t\tquellmoor --root\t\t\t    \\n";

// The end of a file as xscreensaver-settings writes it: every entry ends
// in "\n\", an empty line ends the list.
const std::string kWrittenBySettings =
    "mode:\t\tone\n"
    "selected:\t1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\n"
    "\n"
    "pointerHysteresis:  10\n";

// XScreenSaver's app-defaults list: the last entry ends in "\n" alone.
const std::string kAppDefaults =
    "*mode: random\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsquirtorus --root\t\t\t    \\n\n"
    "\n";

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

TEST(XScreenSaverList, AddsOneEntryAtTheEndOfTheListAndChangesNothingElse) {
  struct TCase {
    const char* Name;
    std::string Before;
    std::string After;
  };
  const TCase cases[] = {
      {"as xscreensaver-settings writes it", kWrittenBySettings,
       "mode:\t\tone\nselected:\t1\n\nprograms:\t\t\t\t\t\t\t\t      \\\n"
       "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
       "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n" +
           kOurs + "\\\n\n\npointerHysteresis:  10\n"},
      {"the last entry ends in \\n", "programs: \\\n  maze -root \\n\\\n  zoom -root \\n\nlock: False\n",
       "programs: \\\n  maze -root \\n\\\n  zoom -root \\n\\\n" + kOurs + "\nlock: False\n"},
      {"one entry on the header line, no newline at the end", "programs: maze -root",
       "programs: maze -root\t\\n\\\n" + kOurs},
      {"an empty list", "programs:\nmode: one\n", "programs:\t\\\n" + kOurs + "\nmode: one\n"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(WithQuellmoorEntry(c.Before, {}), c.After) << c.Name;
  }
}

TEST(XScreenSaverList, TheChangedListReadsAsTheOldOnePlusOurs) {
  const auto before = ResourceLines(kWrittenBySettings, "programs");
  const auto after = ResourceLines(*WithQuellmoorEntry(kWrittenBySettings, {}), "programs");
  ASSERT_TRUE(before && after);
  ASSERT_EQ(after->size(), before->size() + 1);
  EXPECT_EQ((*after)[after->size() - 2], kOurs);
  EXPECT_FALSE(ListHasQuellmoor(*before));
  EXPECT_TRUE(ListHasQuellmoor(*after));
}

TEST(XScreenSaverList, FindsQuellmoorInAnyFormOfEntry) {
  struct TCase {
    const char* Entry;
    bool Found;
  };
  const TCase cases[] = {
      {"quellmoor --root \\n", true},
      {"- quellmoor --root \\n", true},
      {"GL: quellmoor \\n", true},
      {"\"Quellmoor: my lake\"  /usr/libexec/xscreensaver/quellmoor --scene /home/me/lake.qxp \\n", true},
      {"- default: \"Lake\" quellmoor \\n", true},
      {"maze --root \\n  quellmoor \\n", true},
      {"quellmoor-lake --root \\n", false},
      {"maze --quellmoor \\n", false},
      {"\"quellmoor\" maze \\n", false},
      {"\"unclosed quellmoor \\n", false},
      {"", false},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(ListHasQuellmoor({c.Entry}), c.Found) << c.Entry;
  }
}

TEST(XScreenSaverList, LeavesAListThatHasQuellmoorAlone) {
  EXPECT_FALSE(WithQuellmoorEntry("programs: \\\n  - quellmoor --root \\n\\\n  maze \\n\n", {}));
}

TEST(XScreenSaverList, AFileWithoutAListGainsTheSystemsListAndOurs) {
  const auto system = ResourceLines(kAppDefaults, "*programs");
  ASSERT_TRUE(system);
  const std::string after = *WithQuellmoorEntry("lock: False", *system);
  EXPECT_EQ(after.rfind("lock: False\n\nprograms:", 0), 0u) << after;
  const auto list = ResourceLines(after, "programs");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), system->size() + 1);
  EXPECT_TRUE(ListHasQuellmoor(*list));
  // The new file holds the same list below a comment.
  EXPECT_EQ(ResourceLines(NewUserFile(*system), "programs"), list);
}

class XScreenSaverFile : public ::testing::Test {
 protected:
  test::TTempDir Dir;
  fs::path File = Dir.Path() / ".xscreensaver";
  fs::path AppDefaults = Dir.Path() / "XScreenSaver";
  std::vector<fs::path> Places = {Dir.Path() / "missing", AppDefaults};
};

TEST_F(XScreenSaverFile, IsRenamedOverWithTheOldOneKeptAndItsModeKept) {
  WriteAll(File, kWrittenBySettings);
  chmod(File.c_str(), 0600);
  const TAddedToList added = AddToXScreenSaver(File, Places);
  EXPECT_TRUE(added.Changed);
  EXPECT_EQ(added.Backup, fs::path(File.string() + ".bak"));
  EXPECT_EQ(ReadAll(File.string() + ".bak"), kWrittenBySettings);
  EXPECT_EQ(ReadAll(File), *WithQuellmoorEntry(kWrittenBySettings, {}));
  struct stat status {};
  ASSERT_EQ(stat(File.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(File.string() + ".quellmoor-new"));

  // Once there, it stays once: nothing is written again.
  const std::string once = ReadAll(File);
  EXPECT_FALSE(AddToXScreenSaver(File, Places).Changed);
  EXPECT_EQ(ReadAll(File), once);
  EXPECT_EQ(ReadAll(File.string() + ".bak"), kWrittenBySettings);
}

TEST_F(XScreenSaverFile, AMissingFileIsMadeFromTheSystemsList) {
  WriteAll(AppDefaults, kAppDefaults);
  const TAddedToList added = AddToXScreenSaver(File, Places);
  EXPECT_TRUE(added.Changed);
  EXPECT_FALSE(added.Backup);
  const auto list = ResourceLines(ReadAll(File), "programs");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), ResourceLines(kAppDefaults, "*programs")->size() + 1);
  EXPECT_TRUE(ListHasQuellmoor(*list));
}

TEST_F(XScreenSaverFile, ALinkedFileIsChangedWhereItLies) {
  const fs::path kept = Dir.Path() / "dotfiles-xscreensaver";
  WriteAll(kept, kWrittenBySettings);
  fs::create_symlink(kept, File);
  AddToXScreenSaver(File, Places);
  EXPECT_TRUE(fs::is_symlink(File));
  EXPECT_TRUE(ListHasQuellmoor(*ResourceLines(ReadAll(kept), "programs")));
  EXPECT_EQ(ReadAll(kept.string() + ".bak"), kWrittenBySettings);
}

TEST_F(XScreenSaverFile, ProblemsAreSaidInWords) {
  // No system list to make a file from.
  EXPECT_THROW(
      {
        try {
          AddToXScreenSaver(File, Places);
        } catch (const EQxError& error) {
          EXPECT_NE(std::string(error.what()).find("is XScreenSaver installed?"), std::string::npos) << error.what();
          throw;
        }
      },
      EQxError);
  EXPECT_FALSE(fs::exists(File));
  // A folder where the file would be.
  fs::create_directory(File);
  EXPECT_THROW(AddToXScreenSaver(File, Places), EQxError);
}

}  // namespace
}  // namespace qx::sdl
