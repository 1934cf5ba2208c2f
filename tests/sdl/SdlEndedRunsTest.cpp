// What killed runs left behind is removed by the next run: only
// directories of this user named after a run whose process has ended,
// never a live run's, never through a link, never another user's.

#include "SdlEndedRuns.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/CaseName.h"
#include "common/TestSupport.h"
#include "scene/uTempFileNames.h"

namespace qx::sdl {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A process that has ended (its PID reaped), with the start time it had.
struct TEndedProcess {
  pid_t Pid = 0;
  uint64_t StartTime = 0;
};

TEndedProcess EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  TEndedProcess ended{child, 0};
  // Until it is reaped the ended child is a zombie, and still has its /proc entry.
  ended.StartTime = ProcessStartTime(child).value_or(0);
  int status = 0;
  waitpid(child, &status, 0);
  return ended;
}

std::string RunName(pid_t pid, uint64_t start, const std::string& unique) {
  return "quellmoor-" + std::to_string(pid) + "-" + std::to_string(start) + "-" + unique;
}

TEST(SdlEndedRunsTest, ProcessStartTimeIsThatOfTheLiveProcessOnly) {
  const auto own = ProcessStartTime(getpid());
  ASSERT_TRUE(own.has_value());
  EXPECT_GT(*own, 0u);
  EXPECT_EQ(ProcessStartTime(getpid()), own);
  EXPECT_EQ(OwnRunDirectoryPrefix(), "quellmoor-" + std::to_string(getpid()) + "-" + std::to_string(*own) + "-");
  const TEndedProcess ended = EndedProcess();
  ASSERT_GT(ended.StartTime, 0u);
  EXPECT_FALSE(ProcessStartTime(ended.Pid).has_value());
}

enum class TPlanted { Directory, DirectoryWithASubdirectory, DirectoryWithAnEmptySubdirectory, LinkToADirectory, File };
enum class TOwner { EndedRun, LiveRun, ReusedPid, NoRunName };

struct TPlantCase {
  const char* Name;
  TPlanted What;
  TOwner Owner;
  bool Removed;
};

const TPlantCase kPlantCases[] = {
    {"AnEndedRunsDirectory", TPlanted::Directory, TOwner::EndedRun, true},
    {"ALiveRunsDirectory", TPlanted::Directory, TOwner::LiveRun, false},
    {"ADirectoryWhosePidANewerProcessHas", TPlanted::Directory, TOwner::ReusedPid, true},
    {"ADirectoryNamedAsNoRun", TPlanted::Directory, TOwner::NoRunName, false},
    {"ALinkNamedAsAnEndedRun", TPlanted::LinkToADirectory, TOwner::EndedRun, false},
    {"AFileNamedAsAnEndedRun", TPlanted::File, TOwner::EndedRun, false},
    {"AnEndedRunsDirectoryHoldingADirectory", TPlanted::DirectoryWithASubdirectory, TOwner::EndedRun, false},
    // Where a client library was pointed and kept nothing.
    {"AnEndedRunsDirectoryHoldingAnEmptyDirectory", TPlanted::DirectoryWithAnEmptySubdirectory, TOwner::EndedRun, true},
};

class SdlEndedRunsPlantTest : public ::testing::TestWithParam<TPlantCase> {
 protected:
  std::string NameFor(TOwner owner) const {
    const pid_t own = getpid();
    const uint64_t start = ProcessStartTime(own).value_or(0);
    switch (owner) {
      case TOwner::EndedRun: return RunName(Ended_.Pid, Ended_.StartTime, "Ab12Cd");
      case TOwner::LiveRun: return RunName(own, start, "Ab12Cd");
      case TOwner::ReusedPid: return RunName(own, start + 1, "Ab12Cd");
      case TOwner::NoRunName: return "quellmoor-Ab12Cd";
    }
    return {};
  }

  TEndedProcess Ended_ = EndedProcess();
  test::TTempDir Parent_;
  test::TTempDir Elsewhere_;
};

TEST_P(SdlEndedRunsPlantTest, RemovesOnlyTheDirectoriesOfEndedRuns) {
  const TPlantCase& c = GetParam();
  const fs::path planted = Parent_.Path() / NameFor(c.Owner);
  // Outside: what a link inside, or the planted link itself, points to.
  const fs::path victim = Elsewhere_.Path() / "victim";
  WriteFile(victim, "keep");
  const fs::path sound = planted / SoundTempFileName(4);
  switch (c.What) {
    case TPlanted::Directory:
    case TPlanted::DirectoryWithASubdirectory:
    case TPlanted::DirectoryWithAnEmptySubdirectory:
      fs::create_directory(planted);
      WriteFile(sound, "extracted");
      WriteFile(planted / std::string(kProjectTempFileName), "extracted");
      fs::create_symlink(victim, planted / "link");
      if (c.What != TPlanted::Directory) fs::create_directory(planted / "inner");
      if (c.What == TPlanted::DirectoryWithASubdirectory) WriteFile(planted / "inner" / "something", "kept");
      break;
    case TPlanted::LinkToADirectory:
      WriteFile(Elsewhere_.Path() / SoundTempFileName(4), "theirs");
      fs::create_directory_symlink(Elsewhere_.Path(), planted);
      break;
    case TPlanted::File:
      WriteFile(planted, "a file");
      break;
  }

  RemoveDirectoriesOfEndedRuns(Parent_.Path().string());

  EXPECT_EQ(fs::exists(fs::symlink_status(planted)), !c.Removed);
  EXPECT_EQ(ReadFile(victim), "keep") << "a link was followed";
  if (c.What == TPlanted::LinkToADirectory) {
    EXPECT_EQ(ReadFile(Elsewhere_.Path() / SoundTempFileName(4)), "theirs") << "a link was followed";
  }
  if (c.What == TPlanted::Directory && !c.Removed) {
    EXPECT_EQ(ReadFile(sound), "extracted");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SdlEndedRunsPlantTest, ::testing::ValuesIn(kPlantCases), test::CaseName);

TEST(SdlEndedRunsTest, AnotherUsersDirectoryIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
  const TEndedProcess ended = EndedProcess();
  test::TTempDir parent;
  const fs::path theirs = parent.Path() / RunName(ended.Pid, ended.StartTime, "Xy34Zw");
  fs::create_directory(theirs);
  WriteFile(theirs / SoundTempFileName(4), "theirs");
  ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown((theirs / SoundTempFileName(4)).c_str(), 65534, 65534), 0);
  RemoveDirectoriesOfEndedRuns(parent.Path().string());
  EXPECT_EQ(ReadFile(theirs / SoundTempFileName(4)), "theirs");
}

TEST(SdlEndedRunsTest, AMissingParentIsNoError) {
  EXPECT_NO_THROW(RemoveDirectoriesOfEndedRuns("/nonexistent/quellmoor-test"));
}

}  // namespace
}  // namespace qx::sdl
