// Where qxscene looks for the installed studio and engines: under the
// prefix it is installed in, found from its own path, else the configured
// prefix; never a build folder's path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "uInstalledFiles.h"
#include "uScratchDir.h"

namespace qx::tool {
namespace {

namespace fs = std::filesystem;

TEST(InstalledFiles, LieUnderThePrefixInTheLayoutsFolders) {
  const TInstalledFiles files = InstalledFilesUnder("/opt/qx", TInstallLayout{"bin", "share", "lib/exec"});
  EXPECT_EQ(files.StudioSite, "/opt/qx/share/quellmoor/studio");
  EXPECT_EQ(files.ScrEngine, "/opt/qx/share/quellmoor/quellmoor-engine.scr");
  EXPECT_EQ(files.LinuxEngine, "/opt/qx/lib/exec/quellmoor/quellmoor-engine");
  EXPECT_EQ(files.Scenes, "/opt/qx/share/quellmoor/scenes");
}

TEST(InstalledFiles, AnAbsoluteDataFolderStandsForItself) {
  const TInstalledFiles files = InstalledFilesUnder("/usr", TInstallLayout{"bin", "/srv/data", "libexec"});
  EXPECT_EQ(files.StudioSite, "/srv/data/quellmoor/studio");
}

TEST(InstalledFiles, ThePrefixOfAProgramIsTheFolderAboveItsBinFolder) {
  struct TCase {
    const char* Program;
    const char* BinDir;
    std::optional<fs::path> Prefix;
  };
  const TCase cases[] = {
      {"/usr/bin/qxscene", "bin", fs::path("/usr")},
      {"/home/ann/.local/bin/qxscene", "bin", fs::path("/home/ann/.local")},
      {"/opt/qx/tools/bin/qxscene", "tools/bin", fs::path("/opt/qx")},
      {"/opt/qx/tools/bin/qxscene", "tools/bin/", fs::path("/opt/qx")},
      {"/opt/qx/other/bin/qxscene", "tools/bin", std::nullopt},
      {"/work/build/tools/qxscene/qxscene", "bin", std::nullopt},
      {"/bin/qxscene", "bin", fs::path("/")},
      {"qxscene", "bin", std::nullopt},
      {"/usr/bin/qxscene", "/usr/bin", std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(PrefixOfProgram(c.Program, TInstallLayout{c.BinDir, "share", "libexec"}), c.Prefix) << c.Program;
  }
}

TEST(InstalledFiles, AProgramInAnInstallationUsesItsOwnPrefixElseTheConfiguredOne) {
  const TScratchDir scratch;
  const fs::path moved = scratch.Path() / "moved";
  fs::create_directories(moved / "share/quellmoor/studio");
  fs::create_directories(scratch.Path() / "bare/bin");
  const TInstallLayout layout;
  EXPECT_EQ(ChooseInstallPrefix(moved / "bin/qxscene", "/usr", layout), moved);
  // A bin folder without our data beside it is not an installation of ours.
  EXPECT_EQ(ChooseInstallPrefix(scratch.Path() / "bare/bin/qxscene", "/usr", layout), "/usr");
  EXPECT_EQ(ChooseInstallPrefix(scratch.Path() / "build/tools/qxscene/qxscene", "/usr/local", layout), "/usr/local");
}

TEST(InstalledFiles, ThisProcessNeverLooksInItsBuildFolder) {
  const TInstalledFiles files = FindInstalledFiles();
  const fs::path source = fs::path(__FILE__).parent_path().parent_path().parent_path();
  for (const fs::path& file : {files.StudioSite, files.ScrEngine, files.LinuxEngine, files.Scenes}) {
    EXPECT_NE(file.string().rfind(source.string(), 0), 0u) << file;
  }
}

}  // namespace
}  // namespace qx::tool
