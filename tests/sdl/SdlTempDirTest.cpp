// The private temporary directory: fresh, private, exclusive, and gone at
// the end, also when a termination signal ends the process.

#include "SdlTempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "SdlSignals.h"
#include "common/uErrors.h"
#include "common/TestSupport.h"
#include "scene/uTempFileNames.h"

namespace qx::sdl {
namespace {

namespace fs = std::filesystem;

// Points TMPDIR at a directory of the test while it lives.
class TScopedTmpdir {
 public:
  explicit TScopedTmpdir(const std::string& path) {
    if (const char* old = std::getenv("TMPDIR")) Old_ = old;
    setenv("TMPDIR", path.c_str(), 1);
  }
  ~TScopedTmpdir() {
    if (Old_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", Old_.c_str(), 1);
    }
  }

 private:
  std::string Old_;
};

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SdlTempDirTest, IsAFreshPrivateDirectoryUnderTmpdirRemovedAtTheEnd) {
  test::TTempDir parent;
  const TScopedTmpdir tmpdir(parent.Path().string() + "/");
  std::string path;
  {
    TSdlTempDir first, second;
    path = first.Path();
    EXPECT_NE(first.Path(), second.Path());
    EXPECT_EQ(fs::path(path).parent_path(), parent.Path());
    EXPECT_EQ(first.Directory(), path + "/");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    WriteFile(first.Directory() + std::string(kProjectTempFileName), "project");
    WriteFile(first.Directory() + SoundTempFileName(9), "sound");
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(parent.Path()));
}

TEST(SdlTempDirTest, ExistsAndDeleteConcernRegularFilesOnly) {
  test::TTempDir parent;
  const TScopedTmpdir tmpdir(parent.Path().string());
  TSdlTempDir dir;
  const std::string file = dir.Directory() + SoundTempFileName(2);
  EXPECT_FALSE(dir.Exists(file));
  dir.Delete(file);  // missing: not an error
  WriteFile(file, "x");
  EXPECT_TRUE(dir.Exists(file));
  dir.Delete(file);
  EXPECT_FALSE(dir.Exists(file));
  fs::create_directory(file);
  EXPECT_FALSE(dir.Exists(file));
  fs::remove(file);
}

// What a private directory must be: a directory itself (no link on its
// path), mode 0700 and ours, in a parent where no one else can rename it
// away and put another in its place.
void ExpectPrivate(const std::string& path) {
  struct stat info {};
  ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
  EXPECT_TRUE(S_ISDIR(info.st_mode)) << path;
  EXPECT_EQ(info.st_mode & 07777, 0700u) << path;
  EXPECT_EQ(info.st_uid, geteuid()) << path;
  EXPECT_EQ(fs::canonical(path).string(), path) << "the path holds no link";
  struct stat parent {};
  ASSERT_EQ(stat(fs::path(path).parent_path().c_str(), &parent), 0);
  EXPECT_TRUE(parent.st_uid == geteuid() || parent.st_uid == 0) << path;
  EXPECT_TRUE((parent.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (parent.st_mode & S_ISVTX) != 0) << path;
}

TEST(SdlTempDirTest, APlantedTmpdirStillGivesAPrivateDirectory) {
  test::TTempDir root;
  const fs::path own = root.Path() / "own";
  const fs::path open = root.Path() / "open";      // anyone may rename what is inside
  const fs::path sticky = root.Path() / "sticky";  // as /tmp: everyone keeps to their own
  for (const fs::path& dir : {own, open, sticky}) fs::create_directory(dir);
  fs::permissions(open, fs::perms::all);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  fs::create_directory_symlink(own, root.Path() / "link-to-own");
  fs::create_directory_symlink(open, root.Path() / "link-to-open");
  struct TCase {
    fs::path Tmpdir;
    std::optional<fs::path> Parent;  // where the directory is made; none: elsewhere
  };
  const TCase cases[] = {
      {own, own},
      {root.Path() / "link-to-own", own},
      {sticky, sticky},
      {open, std::nullopt},
      {root.Path() / "link-to-open", std::nullopt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tmpdir.string());
    const TScopedTmpdir tmpdir(c.Tmpdir.string());
    std::string path;
    {
      TSdlTempDir dir;
      path = dir.Path();
      ExpectPrivate(path);
      const fs::path parent = fs::path(path).parent_path();
      if (c.Parent) {
        EXPECT_EQ(parent, fs::canonical(*c.Parent));
      } else {
        EXPECT_NE(parent, fs::canonical(open));
      }
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  }
  EXPECT_TRUE(fs::is_empty(open));
}

TEST(SdlTempDirTest, ATmpdirOfAnotherUserGivesWay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
  test::TTempDir root;
  const fs::path foreign = root.Path() / "foreign";
  fs::create_directory(foreign);
  ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
  const TScopedTmpdir tmpdir(foreign.string());
  TSdlTempDir dir;
  ExpectPrivate(dir.Path());
  EXPECT_NE(fs::path(dir.Path()).parent_path(), foreign) << "its owner could rename the directory away";
}

TEST(SdlTempDirTest, AnUnusableParentIsAClearError) {
  const TScopedTmpdir tmpdir("/nonexistent/quellmoor-test");
  try {
    TSdlTempDir dir;
    ADD_FAILURE() << "created " << dir.Path();
  } catch (const EQxError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/quellmoor-test"), std::string::npos) << error.what();
  }
}

TEST(SdlTempDirTest, ATerminationSignalRemovesTheDirectoryAndEndsTheProcess) {
  test::TTempDir parent;
  const TScopedTmpdir tmpdir(parent.Path().string());
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallTerminationHandlers();
      TSdlTempDir dir;
      WriteFile(dir.Directory() + std::string(kProjectTempFileName), "project");
      raise(signalNumber);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signalNumber);
    EXPECT_TRUE(fs::is_empty(parent.Path()));
  }
}

// A writer on another thread that keeps creating sound files until the
// flag stops it, and then finishes one more (a creation begun just before
// the flag rose): the signal's clean-up still leaves nothing.
TEST(SdlTempDirTest, ASignalWhileAnotherThreadCreatesFilesLeavesNothing) {
  test::TTempDir parent;
  const TScopedTmpdir tmpdir(parent.Path().string());
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallTerminationHandlers();
      TSdlTempDir dir;
      std::atomic<bool> writing{false};
      std::thread writer([&] {
        int entry = 2;
        bool late = false;
        for (;;) {
          const std::string file = dir.Directory() + SoundTempFileName(entry);
          WriteFile(file, std::string(4096, 's'));
          writing = true;
          if (late) return;
          late = TSdlTempDir::NoMoreFiles().Requested();
          if (late) usleep(3000);  // the last creation comes after the handler's first round
          entry = entry == 9 ? 2 : entry + 1;
        }
      });
      while (!writing) usleep(100);
      usleep(static_cast<useconds_t>(round * 200));
      raise(SIGTERM);
      _exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(fs::is_empty(parent.Path())) << "round " << round;
  }
}

TEST(SdlTempDirTest, ALibraryCallingExitStillRemovesTheDirectory) {
  test::TTempDir parent;
  const TScopedTmpdir tmpdir(parent.Path().string());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TSdlTempDir dir;
    WriteFile(dir.Directory() + SoundTempFileName(3), "sound");
    std::exit(1);  // as Xlib's error handler does
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_TRUE(fs::is_empty(parent.Path()));
}

}  // namespace
}  // namespace qx::sdl
