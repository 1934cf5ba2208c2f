#pragma once
// The saver's temporary directory on Linux: a private directory of the
// user (mode 0700), made fresh for each run under $TMPDIR or /tmp and
// named after the run's process, so no
// other user can see, replace or plant the files extracted into it (its
// path holds no link, and a TMPDIR in which others could rename it away
// gives way to /tmp). It is
// removed when the saver ends, and a termination signal removes it too
// (RemoveOnSignal is safe inside a signal handler).

#include <array>
#include <string>

#include "common/uStopFlag.h"
#include "common/uTempFiles.h"

namespace qx::sdl {

class TSdlTempDir : public ITempFiles {
 public:
  // At least the names that may ever be created inside: the project and
  // one sound per slot.
  static constexpr size_t kMaxNames = 12;

  // Removes the directories this user's killed runs left in the parent
  // (SdlEndedRuns.h), then makes the directory; raises EQxError naming the
  // parent and the reason.
  TSdlTempDir();
  // Removes every known file inside and the directory.
  ~TSdlTempDir() override;
  TSdlTempDir(const TSdlTempDir&) = delete;
  TSdlTempDir& operator=(const TSdlTempDir&) = delete;

  // A subdirectory of that name inside is removed with the directory when
  // it is empty (client libraries keep their runtime files there, see
  // SdlClientLibraries.h).
  static constexpr const char* kLibrarySubdirectory = "lib";

  std::string Directory() override { return Path_ + "/"; }
  std::string LibrarySubdirectory() const { return Path_ + "/" + kLibrarySubdirectory; }
  bool Exists(const std::string& path) override;
  void Delete(const std::string& path) override;

  // Removes the known files and the directory now (the saver calls it as
  // soon as everything extracted is in memory: the project and every
  // sound). Later calls do nothing.
  void Remove();
  bool Removed() const { return Removed_; }

  // The same from a signal handler or at exit(): raises NoMoreFiles, then
  // deletes the known files and removes the directory, again and again
  // until it is gone (a file whose creation had begun before the flag rose
  // may still appear once), for at most about two seconds. Only atomics,
  // unlink, rmdir and nanosleep on paths prepared beforehand; errno is kept.
  static void RemoveOnSignal();

  // Raised once the directory is being removed for good: whatever writes
  // into it (the sound preparer) begins no file after that.
  static const TStopFlag& NoMoreFiles();

  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
  bool Removed_ = false;
};

}  // namespace qx::sdl
