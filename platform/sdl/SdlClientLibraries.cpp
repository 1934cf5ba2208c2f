// Runtime directories for the client libraries SDL loads.
// Implements: XDG_RUNTIME_DIR from /run/user/<uid> when it is the user's
// own, PULSE_RUNTIME_PATH in the private directory otherwise.
// Leaves out: libraries that keep nothing on disk (PipeWire's client and
// ALSA's only read).

#include "SdlClientLibraries.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace qx::sdl {

namespace {

bool Unset(const char* name) {
  const char* value = std::getenv(name);
  return !value || !*value;
}

// A directory (not a link) owned by this user that no one else may enter.
bool IsOwnPrivateDirectory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & 077) == 0;
}

}  // namespace

void KeepClientLibrariesInside(const std::string& runtimeBase, const std::string& librarySubdirectory) {
  if (!Unset("XDG_RUNTIME_DIR") || !Unset("PULSE_RUNTIME_PATH")) return;
  const std::string own = runtimeBase + "/" + std::to_string(geteuid());
  if (IsOwnPrivateDirectory(own)) {
    setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    return;
  }
  // libpulse makes the directory itself (mode 0700) when it needs it.
  setenv("PULSE_RUNTIME_PATH", librarySubdirectory.c_str(), 1);
}

}  // namespace qx::sdl
