// The command line of `quellmoor`.
// Implements: the saver's option table (--scene, --window/-window, -root,
// -window-id/--window-id (and XSCREENSAVER_WINDOW), --fps, --frames,
// --hold, --stats, --seed, --help, --version, --add-to-xscreensaver,
// --speed-index) joined to the core's settings options, read by the core's
// parser; the usage text is made from the same rows.
// Leaves out: anything about what the options mean once parsed.

#include "SdlArguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "config/uSettings.h"
#include "config/uSettingsOptions.h"
#include "scene/uSceneRecords.h"

namespace qx::sdl {

namespace {

constexpr size_t kOwnHelpColumn = 21;
constexpr size_t kSettingsHelpColumn = 34;
constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();

std::string SpeedList() {
  std::string speeds;
  for (const int32_t speed : SpeedTable) {
    if (!speeds.empty()) speeds += ' ';
    speeds += std::to_string(speed);
  }
  return speeds;
}

const TOptionTable& SaverOptions() {
  static const TOptionTable table = {
      {.Name = "--scene", .ValueName = "FILE",
       .Help = "the scene of FILE instead: a scene file (.qxs), a project\n"
               "file (.qxp; its sounds are the WAVs beside it) or a\n"
               "program carrying a scene package (a Windows .scr too)",
       .Repeat = TRepeat::LastWins},
      {.Name = "--window", .Alias = "-window",
       .Help = "an ordinary window, centred, titled with the scene's\n"
               "title: the picture's size, or scaled down (its aspect\n"
               "kept) to fit 80% of the screen; it ignores mouse and\n"
               "keys and ends with its close box",
       .Repeat = TRepeat::LastWins},
      {.Name = "-root", .Alias = "--root",
       .Help = "draw into the window XScreenSaver gives (the variable\n"
               "XSCREENSAVER_WINDOW), else into the root window",
       .Repeat = TRepeat::LastWins},
      {.Name = "--window-id", .Alias = "-window-id", .ValueName = "ID",
       .Help = "draw into that X window (decimal or 0x hexadecimal);\n"
               "its size is the screen, input is left to its owner",
       .Repeat = TRepeat::LastWins},
      {.Name = "--fps", .Alias = "-fps", .Help = "show the frame rate and the CPU load in a corner",
       .Repeat = TRepeat::LastWins},
      {.Name = "--frames", .ValueName = "N", .Help = "end after N frames", .Range = TWholeRange{1, kLargest},
       .Repeat = TRepeat::LastWins},
      {.Name = "--stats",
       .Help = "with --frames: print the settings in effect, the\n"
               "frames, the median frame interval, the CPU time per\n"
               "frame beside a memcpy of a screen-sized frame (from\n"
               "the cache and from main memory) and the X server's\n"
               "CPU time per frame where it can be read",
       .Repeat = TRepeat::LastWins},
      {.Name = "--hold",
       .Help = "with --frames: keep the last frame on screen until\n"
               "the saver is ended",
       .Repeat = TRepeat::LastWins},
      {.Name = "--seed", .ValueName = "S",
       .Help = "a fixed seed (0 to 2147483647) for the jitter and the\n"
               "weather, the same frames as qxscene render --seed S",
       .Range = TWholeRange{0, kLargest}, .Repeat = TRepeat::LastWins},
      {.Name = "--add-to-xscreensaver",
       .Help = "add Quellmoor to your list of XScreenSaver hacks\n"
               "(~/.xscreensaver, the old file kept as\n"
               "~/.xscreensaver.bak; made from XScreenSaver's own\n"
               "list when there is none) and end",
       .Repeat = TRepeat::LastWins},
      {.Name = "--help", .Alias = "-h", .Help = "this text", .Repeat = TRepeat::LastWins},
      {.Name = "--version", .Help = "the program's name and version", .Repeat = TRepeat::LastWins},
  };
  return table;
}

// A position of the speed slider of XScreenSaver's settings tool; it stands
// with the settings in the help.
const TOptionTable& SpeedIndexOption() {
  static const TOptionTable table = {
      {.Name = "--speed-index", .ValueName = "N",
       .Help = "the speed at position N (0 to " + std::to_string(SpeedTable.size() - 1) +
               ") of XScreenSaver's slider:\n" + SpeedList(),
       .Range = TWholeRange{0, static_cast<int64_t>(SpeedTable.size()) - 1}, .Repeat = TRepeat::LastWins},
  };
  return table;
}

std::string Usage(std::string_view name) { return OptionUsage(SaverOptions(), name); }

void ReadDisplayMode(const TCommandLine& line, const std::optional<std::string>& screensaverWindow,
                     TSdlOptions& options) {
  const bool root = line.Has("-root");
  const bool ownWindow = line.Has("--window");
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
    throw EUsageError(what + ": " + Quoted(text) + " is not a window id (decimal or 0x hexadecimal)");
  }
  return value;
}

TSdlOptions ParseSdlArguments(const std::vector<std::string>& args,
                              const std::optional<std::string>& screensaverWindow) {
  const TCommandLine line({&SaverOptions(), &SettingsOptionTable(), &SpeedIndexOption()}, args, false);
  TSdlOptions options;
  options.Help = line.Has("--help");
  options.Version = line.Has("--version");
  options.AddToXScreenSaver = line.Has("--add-to-xscreensaver");
  options.ShowFps = line.Has("--fps");
  options.Stats = line.Has("--stats");
  options.Hold = line.Has("--hold");
  if (const auto seed = line.WholeNumber("--seed")) options.Seed = static_cast<uint32_t>(*seed);
  if (const auto frames = line.WholeNumber("--frames")) options.Frames = static_cast<int32_t>(*frames);
  if (const auto id = line.Value("--window-id")) options.WindowId = ParseWindowId(*id, "--window-id");
  if (const auto scene = line.Value("--scene")) {
    if (scene->empty()) throw EUsageError("--scene needs a file name");
    options.SceneFile = *scene;
  }
  options.Overrides = SettingsOverridesOf(line);
  // The slider's position and --speed both set the speed: the later one wins.
  const std::vector<TOptionUse>& uses = line.Uses();
  const auto lastSpeed = std::find_if(uses.rbegin(), uses.rend(), [](const TOptionUse& use) {
    return use.Option->Name == "--speed" || use.Option->Name == "--speed-index";
  });
  if (lastSpeed != uses.rend() && lastSpeed->Option->Name == "--speed-index")
    options.Overrides.Speed = SpeedTable[static_cast<size_t>(*line.WholeNumber("--speed-index"))];
  if (options.AddToXScreenSaver && args.size() > 1) {
    throw EUsageError("--add-to-xscreensaver takes no other arguments");
  }
  ReadDisplayMode(line, screensaverWindow, options);
  if (options.Stats && !options.Frames) throw EUsageError("--stats needs --frames N");
  if (options.Hold && !options.Frames) throw EUsageError("--hold needs --frames N");
  return options;
}

std::string SdlUsage() {
  return std::string("usage: quellmoor [") + Usage("--scene") + "] [" + Usage("--window") + " | " + Usage("-root") + " | " +
         Usage("--window-id") + "] [SETTINGS]\n"
         "                 [" + Usage("--fps") + "] [" + Usage("--frames") + " [" + Usage("--stats") + "] [" +
         Usage("--hold") + "]] [" + Usage("--seed") + "]\n"
         "       quellmoor " + Usage("--add-to-xscreensaver") + "\n"
         "\n"
         "The Quellmoor water screen saver. It animates the scene appended to its\n"
         "own program file (qxscene pack), full screen on every monitor: the scene\n"
         "on the primary one, the others black (or, with --every-monitor, the\n"
         "scene on each, fitted to it). A key, a click or moving the mouse ends\n"
         "it, and so do SIGTERM and SIGINT.\n"
         "\n" +
         OptionsHelp(SaverOptions(), kOwnHelpColumn) +
         "\n"
         "Settings (they override the settings file beside the program, which is\n"
         "named after it: directory + name before its last dot, or the whole name\n"
         "when it has none, + \".ini\", section [Config]):\n" +
         SettingsOptionsHelp() + OptionsHelp(SpeedIndexOption(), kSettingsHelpColumn) +
         "\n"
         "Without --window or a window id, a set XSCREENSAVER_WINDOW embeds the\n"
         "saver in that window, as XScreenSaver starts its hacks.\n"
         "Exit status: 0 when the saver ended normally, 1 when the scene could not\n"
         "be run, 2 for a mistake on the command line.\n";
}

}  // namespace qx::sdl
