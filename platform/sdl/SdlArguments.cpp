// The command line of `quellmoor`.
// Implements: --scene, --window/-window, -root, -window-id/--window-id (and
// XSCREENSAVER_WINDOW), --fps, --frames, --hold, --stats, --seed, --help,
// --add-to-xscreensaver; the settings
// options are the core's own (TakeSettingsOption), so their names, values
// and errors come from the one settings table.
// Leaves out: anything about what the options mean once parsed.

#include "SdlArguments.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "config/uSettings.h"
#include "config/uSettingsOptions.h"
#include "scene/uSceneRecords.h"

namespace qx::sdl {

namespace {

// "--name=VALUE" or "--name VALUE": the value, moving index past it.
std::optional<std::string> TakeValue(const std::vector<std::string>& args, size_t& index,
                                     std::initializer_list<const char*> names) {
  const std::string& arg = args[index];
  for (const char* name : names) {
    const std::string n = name;
    if (arg == n) {
      if (index + 1 >= args.size()) throw EUsageError(n + " needs a value");
      index += 2;
      return args[index - 1];
    }
    if (arg.size() > n.size() && arg.compare(0, n.size(), n) == 0 && arg[n.size()] == '=') {
      ++index;
      return arg.substr(n.size() + 1);
    }
  }
  return std::nullopt;
}

// A whole number from min to max; the error names the option and the text.
int32_t WholeNumber(const std::string& text, const std::string& option, int32_t min, int32_t max,
                    const std::string& meaning) {
  const std::optional<int32_t> value = ParseDecimalInteger(text);
  if (!value || *value < min || *value > max) {
    throw EUsageError(option + ": \"" + text + "\" is not " + meaning + " (" + std::to_string(min) + " to " +
                      std::to_string(max) + ")");
  }
  return *value;
}

// A position of the speed slider of XScreenSaver's settings tool: the speed
// of that SpeedTable entry.
int32_t SpeedOfIndex(const std::string& text) {
  const auto last = static_cast<int32_t>(SpeedTable.size()) - 1;
  return SpeedTable[static_cast<size_t>(WholeNumber(text, "--speed-index", 0, last, "a speed position"))];
}

}  // namespace

uint64_t ParseWindowId(const std::string& text, const std::string& what) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  const bool digitsOk = !digits.empty() && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") ==
                                               std::string::npos;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = digitsOk ? std::strtoull(digits.c_str(), &end, hex ? 16 : 10) : 0;
  // X window ids are 29-bit numbers; 0 is no window.
  if (!digitsOk || errno == ERANGE || value == 0 || value > 0xFFFFFFFFull) {
    throw EUsageError(what + ": \"" + text + "\" is not a window id (decimal or 0x hexadecimal)");
  }
  return value;
}

TSdlOptions ParseSdlArguments(const std::vector<std::string>& args,
                              const std::optional<std::string>& screensaverWindow) {
  TSdlOptions options;
  bool root = false;
  bool ownWindow = false;
  for (size_t index = 0; index < args.size();) {
    const std::string& arg = args[index];
    if (arg == "--help" || arg == "-h") {
      options.Help = true;
      ++index;
    } else if (arg == "--version") {
      options.Version = true;
      ++index;
    } else if (arg == "--add-to-xscreensaver") {
      options.AddToXScreenSaver = true;
      ++index;
    } else if (arg == "--window" || arg == "-window") {
      ownWindow = true;
      ++index;
    } else if (arg == "-root" || arg == "--root") {
      root = true;
      ++index;
    } else if (arg == "--fps" || arg == "-fps") {
      options.ShowFps = true;
      ++index;
    } else if (arg == "--stats") {
      options.Stats = true;
      ++index;
    } else if (arg == "--hold") {
      options.Hold = true;
      ++index;
    } else if (auto seed = TakeValue(args, index, {"--seed"})) {
      options.Seed = static_cast<uint32_t>(WholeNumber(*seed, "--seed", 0, std::numeric_limits<int32_t>::max(), "a seed"));
    } else if (auto id = TakeValue(args, index, {"--window-id", "-window-id"})) {
      options.WindowId = ParseWindowId(*id, "--window-id");
    } else if (auto scene = TakeValue(args, index, {"--scene"})) {
      if (scene->empty()) throw EUsageError("--scene needs a file name");
      options.SceneFile = *scene;
    } else if (auto position = TakeValue(args, index, {"--speed-index"})) {
      options.Overrides.Speed = SpeedOfIndex(*position);
    } else if (auto frames = TakeValue(args, index, {"--frames"})) {
      options.Frames = WholeNumber(*frames, "--frames", 1, std::numeric_limits<int32_t>::max(), "a number of frames");
    } else {
      try {
        if (!TakeSettingsOption(args, index, options.Overrides)) {
          throw EUsageError("unknown argument \"" + arg + "\"");
        }
      } catch (const ESettingsOptionError& error) {
        throw EUsageError(error.what());
      }
    }
  }
  if (options.AddToXScreenSaver && args.size() > 1) {
    throw EUsageError("--add-to-xscreensaver takes no other arguments");
  }
  if (ownWindow && (root || options.WindowId)) {
    throw EUsageError("--window draws in a window of its own; it cannot be combined with -root or --window-id");
  }
  if (ownWindow) {
    options.Mode = TDisplayMode::Windowed;
  } else if (options.WindowId || root) {
    options.Mode = TDisplayMode::Embedded;
    // -root means the window XScreenSaver gave us, else the display's root.
    if (!options.WindowId && screensaverWindow) options.WindowId = ParseWindowId(*screensaverWindow, "XSCREENSAVER_WINDOW");
  } else if (screensaverWindow) {
    options.Mode = TDisplayMode::Embedded;
    options.WindowId = ParseWindowId(*screensaverWindow, "XSCREENSAVER_WINDOW");
  }
  if (options.Stats && !options.Frames) throw EUsageError("--stats needs --frames N");
  if (options.Hold && !options.Frames) throw EUsageError("--hold needs --frames N");
  return options;
}

std::string SdlUsage() {
  std::string speeds;
  for (const int32_t speed : SpeedTable) {
    if (!speeds.empty()) speeds += ' ';
    speeds += std::to_string(speed);
  }
  return "usage: quellmoor [--scene FILE] [--window | -root | --window-id ID] [SETTINGS]\n"
         "                 [--fps] [--frames N [--stats] [--hold]] [--seed S]\n"
         "       quellmoor --add-to-xscreensaver\n"
         "\n"
         "The Quellmoor water screen saver. It animates the scene appended to its\n"
         "own program file (qxscene pack), full screen on every monitor: the scene\n"
         "on the primary one, the others black (or, with --every-monitor, the\n"
         "scene on each, fitted to it). A key, a click or moving the mouse ends\n"
         "it, and so do SIGTERM and SIGINT.\n"
         "\n"
         "  --scene FILE       the scene of FILE instead: a scene file (.qxs), a project\n"
         "                     file (.qxp; its sounds are the WAVs beside it) or a\n"
         "                     program carrying a scene package (a Windows .scr too)\n"
         "  --window, -window  an ordinary window, centred, titled with the scene's\n"
         "                     title: the picture's size, or scaled down (its aspect\n"
         "                     kept) to fit 80% of the screen; it ignores mouse and\n"
         "                     keys and ends with its close box\n"
         "  -root              draw into the window XScreenSaver gives (the variable\n"
         "                     XSCREENSAVER_WINDOW), else into the root window\n"
         "  --window-id ID, -window-id ID\n"
         "                     draw into that X window (decimal or 0x hexadecimal);\n"
         "                     its size is the screen, input is left to its owner\n"
         "  --fps              show the frame rate and the CPU load in a corner\n"
         "  --frames N         end after N frames\n"
         "  --stats            with --frames: print the settings in effect, the\n"
         "                     frames, the median frame interval, the CPU time per\n"
         "                     frame beside a memcpy of a screen-sized frame (from\n"
         "                     the cache and from main memory) and the X server's\n"
         "                     CPU time per frame where it can be read\n"
         "  --hold             with --frames: keep the last frame on screen until\n"
         "                     the saver is ended\n"
         "  --seed S           a fixed seed (0 to 2147483647) for the jitter and the\n"
         "                     weather, the same frames as qxscene render --seed S\n"
         "  --add-to-xscreensaver\n"
         "                     add Quellmoor to your list of XScreenSaver hacks\n"
         "                     (~/.xscreensaver, the old file kept as\n"
         "                     ~/.xscreensaver.bak; made from XScreenSaver's own\n"
         "                     list when there is none) and end\n"
         "  -h, --help         this text\n"
         "  --version          the program's name and version\n"
         "\n"
         "Settings (they override the settings file beside the program, which is\n"
         "named after it: directory + name before its last dot, or the whole name\n"
         "when it has none, + \".ini\", section [Config]):\n" +
         SettingsOptionsHelp() +
         "  --speed-index N                 the speed at position N (0 to 20) of XScreenSaver's slider:\n"
         "                                  " + speeds + "\n"
         "\n"
         "Without --window or a window id, a set XSCREENSAVER_WINDOW embeds the\n"
         "saver in that window, as XScreenSaver starts its hacks.\n"
         "Exit status: 0 when the saver ended normally, 1 when the scene could not\n"
         "be run, 2 for a mistake on the command line.\n";
}

}  // namespace qx::sdl
