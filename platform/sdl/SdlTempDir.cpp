// The private temporary directory of one saver run.
// Implements: mkdtemp under $TMPDIR or /tmp (after removing what killed
// runs left there), exclusive no-follow file
// creation, deletion of the known names and the directory at the end, from
// a signal handler and at exit().
// Leaves out: what goes into it (the core extracts the scene there).

#include "SdlTempDir.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SdlEndedRuns.h"
#include "common/uErrors.h"
#include "saver/uSaverSession.h"
#include "scene/uTempFileNames.h"

namespace qx::sdl {

namespace {

// Paths prepared for the signal handler: plain C strings, written before
// the handler can run, only read by it.
constexpr size_t kPathCapacity = 4096;
char SignalDirectory[kPathCapacity];
char SignalSubdirectory[kPathCapacity];
char SignalFiles[TSdlTempDir::kMaxNames][kPathCapacity];
volatile sig_atomic_t SignalPathsReady = 0;
TStopFlag NoMoreFilesFlag;

// How often the signal's clean-up tries to remove the directory, a
// millisecond apart.
constexpr int kRemovalAttempts = 2000;

std::array<std::string, TSdlTempDir::kMaxNames> KnownNames() {
  std::array<std::string, TSdlTempDir::kMaxNames> names;
  size_t count = 0;
  names[count++] = std::string(kProjectTempFileName);
  for (int entry = TSaverSession::kFirstSoundEntry; entry <= TSaverSession::kLastEntryExtracted; ++entry) {
    names[count++] = SoundTempFileName(entry);
  }
  return names;
}

void CopyPath(char* target, const std::string& path) {
  const size_t length = std::min(path.size(), kPathCapacity - 1);
  std::memcpy(target, path.data(), length);
  target[length] = '\0';
}

// The path with its links resolved, or as given when it does not resolve
// (mkdtemp then tells why it cannot be used).
std::string Resolved(std::string path) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether no one but this user and root can rename or replace anything on
// the way to the directory: each directory from it up to the root is owned
// by one of them and writable by no one else, unless its sticky bit keeps
// the others to their own entries (as in /tmp).
bool OnlyWeCanReplace(const std::string& resolved) {
  std::string path = resolved;
  for (;;) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != geteuid() && info.st_uid != 0) return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) return false;
    if (path == "/") return true;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

// $TMPDIR, or /tmp, with its links resolved once, so that the directory's
// path cannot be turned elsewhere later. A TMPDIR in which someone else
// could rename our directory away and put one of theirs in its place gives
// way to /tmp.
std::string ParentDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string parent = Resolved(tmpdir && *tmpdir ? tmpdir : "/tmp");
  if (!OnlyWeCanReplace(parent) && access(parent.c_str(), W_OK) == 0) {
    const std::string fallback = Resolved("/tmp");
    if (!OnlyWeCanReplace(fallback)) {
      throw EQxError("No place for a private temporary directory: others can replace what is in " + parent +
                     " and in " + fallback);
    }
    return fallback;
  }
  return parent;
}

// Holds SIGTERM, SIGINT and SIGHUP back while it lives: one that comes
// while the directory is made but not yet known to the handler is
// delivered when it ends, and the handler then removes the directory.
class TTerminationSignalsHeld {
 public:
  TTerminationSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&held, signalNumber);
    pthread_sigmask(SIG_BLOCK, &held, &Previous_);
  }
  ~TTerminationSignalsHeld() { pthread_sigmask(SIG_SETMASK, &Previous_, nullptr); }
  TTerminationSignalsHeld(const TTerminationSignalsHeld&) = delete;
  TTerminationSignalsHeld& operator=(const TTerminationSignalsHeld&) = delete;

 private:
  sigset_t Previous_;
};

}  // namespace

TSdlTempDir::TSdlTempDir() {
  const std::string parent = ParentDirectory();
  RemoveDirectoriesOfEndedRuns(parent);
  // The name says whose it is (see SdlEndedRuns.h).
  std::string pattern = parent + "/" + OwnRunDirectoryPrefix() + "XXXXXX";
  if (pattern.size() + 32 >= kPathCapacity) throw EQxError("The temporary directory's path is too long: " + pattern);
  const TTerminationSignalsHeld held;
  // mkdtemp makes the directory with mode 0700 and never reuses one.
  if (!mkdtemp(pattern.data())) {
    throw EQxError("Cannot create a temporary directory in " + parent + ": " + std::strerror(errno));
  }
  Path_ = pattern;
  const auto names = KnownNames();
  for (size_t i = 0; i < names.size(); ++i) CopyPath(SignalFiles[i], Directory() + names[i]);
  CopyPath(SignalSubdirectory, LibrarySubdirectory());
  CopyPath(SignalDirectory, Path_);
  SignalPathsReady = 1;
  // A library that ends the process with exit() (Xlib on an X error)
  // still takes the directory with it.
  static const bool removedAtExit = std::atexit(&TSdlTempDir::RemoveOnSignal) == 0;
  (void)removedAtExit;
}

TSdlTempDir::~TSdlTempDir() { Remove(); }

bool TSdlTempDir::Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void TSdlTempDir::Delete(const std::string& path) { unlink(path.c_str()); }

void TSdlTempDir::Remove() {
  if (Removed_) return;
  Removed_ = true;
  SignalPathsReady = 0;
  for (const std::string& name : KnownNames()) unlink((Directory() + name).c_str());
  rmdir(LibrarySubdirectory().c_str());
  rmdir(Path_.c_str());
}

const TStopFlag& TSdlTempDir::NoMoreFiles() { return NoMoreFilesFlag; }

void TSdlTempDir::RemoveOnSignal() {
  const int savedErrno = errno;
  NoMoreFilesFlag.Request();
  if (SignalPathsReady) {
    // Another thread may be inside the creation of a file it began before
    // the flag rose: that file appears after the first deletions and keeps
    // the directory; the next round takes it.
    for (int attempt = 0; attempt < kRemovalAttempts; ++attempt) {
      for (const auto& file : SignalFiles) unlink(file);
      rmdir(SignalSubdirectory);
      if (rmdir(SignalDirectory) == 0 || errno == ENOENT) break;
      if (errno != ENOTEMPTY && errno != EEXIST && errno != EBUSY) break;
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
    }
  }
  errno = savedErrno;
}

}  // namespace qx::sdl
