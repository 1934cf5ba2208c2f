#include "SdlXScreenSaverCommand.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "SdlXScreenSaverList.h"
#include "common/uErrors.h"

namespace qx::sdl {

namespace {

// $HOME, else the home folder of the user's account.
std::filesystem::path HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* account = getpwuid(getuid());
  if (account && account->pw_dir && *account->pw_dir) return account->pw_dir;
  throw EQxError("no home folder: HOME is not set");
}

}  // namespace

int AddToUsersXScreenSaver() {
  try {
    const TAddedToList added = AddToXScreenSaver(HomeFolder() / ".xscreensaver", SystemAppDefaultsFiles());
    if (!added.Changed) {
      std::printf("Quellmoor is on the list of %s already; nothing changed.\n", added.File.c_str());
    } else if (added.Backup) {
      std::printf("Added Quellmoor at the end of the list of %s (the old file is %s).\n", added.File.c_str(),
                  added.Backup->c_str());
    } else {
      std::printf("Made %s: XScreenSaver's own list of hacks and Quellmoor.\n", added.File.c_str());
    }
    if (added.Changed) std::printf("xscreensaver-settings lists it as \"Quellmoor\".\n");
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quellmoor: %s\n", error.what());
    return 1;
  }
}

}  // namespace qx::sdl
