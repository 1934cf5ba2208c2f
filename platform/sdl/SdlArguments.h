#pragma once
// The command line of the Linux saver `quellmoor`: where the scene comes
// from, which window it draws into (its own full-screen windows, an
// ordinary window, or a window XScreenSaver gives it), the frame counter
// and statistics, and the settings options of the core, which override the
// settings file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/uCommandLine.h"
#include "saver/uSaverSession.h"

namespace qx::sdl {

// A mistake on the command line: reported with a hint to --help, exit status 2.
using EUsageError = ECommandLineError;

enum class TDisplayMode {
  FullScreen,  // own windows covering every monitor (the default)
  Windowed,    // an ordinary window the size of the picture (--window, -window)
  Embedded,    // a window made by someone else (XScreenSaver): -window-id, -root, XSCREENSAVER_WINDOW
};

struct TSdlOptions {
  bool Help = false;
  bool Version = false;
  bool AddToXScreenSaver = false;  // add Quellmoor to ~/.xscreensaver's list, and nothing else
  std::string SceneFile;  // empty: the scene appended to the program itself
  TDisplayMode Mode = TDisplayMode::FullScreen;
  // Embedded: the X window to draw into; nothing with -root alone means
  // the root window of the display.
  std::optional<uint64_t> WindowId;
  bool ShowFps = false;
  std::optional<int32_t> Frames;  // end after that many frames
  bool Hold = false;              // after Frames, keep the last one on screen until ended
  bool Stats = false;
  std::optional<uint32_t> Seed;   // fixed seed of the random generator
  TSettingsOverrides Overrides;
};

// Reads an X window id the way XScreenSaver writes it: decimal, or 0x
// hexadecimal (either case). Raises EUsageError naming the text.
uint64_t ParseWindowId(const std::string& text, const std::string& what);

// args: argv[1..]. screensaverWindow: the XSCREENSAVER_WINDOW variable, if
// set; it embeds the saver unless the command line names a window or asks
// for an ordinary one. Raises EUsageError (or the core's settings-option
// error) for anything it does not accept.
TSdlOptions ParseSdlArguments(const std::vector<std::string>& args,
                              const std::optional<std::string>& screensaverWindow);

// The text of --help.
std::string SdlUsage();

}  // namespace qx::sdl
