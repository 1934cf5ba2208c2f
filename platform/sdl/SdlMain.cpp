// quellmoor: the water screen saver on Linux.
// Implements: the command line, SDL start-up (no OpenGL, the system's
// screen saver allowed, our own termination handlers installed first, "no
// display" without one), the private
// temporary directory, one saver per display, the saver session over the
// SDL window, sound and settings file, the frame loop,
// --frames/--hold/--stats/--seed.
// Leaves out: every rule of the saver itself (the session's), the
// configuration dialog and the still preview (XScreenSaver's settings tool
// runs the saver itself in its preview).

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SdlArguments.h"
#include "SdlAudioOutput.h"
#include "SdlClientLibraries.h"
#include "SdlDisplayCheck.h"
#include "SdlDisplayClaim.h"
#include "SdlFrameStats.h"
#include "SdlHugePages.h"
#include "SdlXDisplay.h"
#include "SdlXFaults.h"
#include "SdlXScreenSaverCommand.h"
#include "SdlSaverWindow.h"
#include "SdlSceneSource.h"
#include "SdlServices.h"
#include "SdlSignals.h"
#include "SdlTempDir.h"
#include "SdlWaylandSeat.h"
#include "config/uIniFile.h"
#include "config/uSettings.h"
#include "saver/uCloseCheck.h"
#include "saver/uSaverSession.h"
#include "common/uRandom.h"
#include "sound/uWaveMixer.h"
#include "uVersion.h"

namespace qx::sdl {

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void SetSdlHints() {
  // Our saver is itself a screen saver: it must not keep the system's from starting.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Software pixels only: no OpenGL start-up (slow, and it can hang on exit).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // One full-screen window per monitor: focusing another must not minimise the scene's.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // A first click ends the saver even when its window had no focus yet.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Our handlers end the process at once; SDL's would only queue an event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
}

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// Once every sound is in memory: the directory goes, and the sounds that
// could not be written to it are named (once).
void RemoveTempDir(const TSaverSession& session, TSdlTempDir& tempDir) {
  if (!tempDir.Removed() && !session.SoundWriteFailure().empty()) {
    std::fprintf(stderr, "quellmoor: %s\n", session.SoundWriteFailure().c_str());
  }
  tempDir.Remove();
}

// The frame loop: handle what is pending, then one frame (it sleeps to the
// 32 ms pace itself); when the session has nothing to do, wait for events.
// The sound device opens once the first frame is shown.
// Once every sound is in memory the temporary directory goes: nothing on
// disk can be left behind after that, however the process ends.
void RunFrames(TSaverSession& session, TSdlSaverWindow& window, TSdlAudioOutput& audio, const TSdlOptions& options,
               const TSdlFrameStats& stats, TSdlTempDir& tempDir) {
  while (!window.Closed()) {
    window.HandleEvents();
    if (window.Closed()) break;
    bool done = true;
    session.Idle(done);
    audio.FrameShown();
    if (session.SoundsPrepared()) RemoveTempDir(session, tempDir);
    if (options.Frames && stats.Frames() >= *options.Frames) {
      if (options.Hold) {
        // The last frame stays on screen; input and signals still end it.
        while (!window.Closed()) window.HandleEvents(100);
        break;
      }
      if (session.RequestClose()) break;
    }
    if (done && !window.Closed()) window.HandleEvents(100);
  }
}

// Only where SDL runs on X11 (not on Wayland or the dummy driver): Xlib's
// faults in our words, and one saver of the user on the display (claimed
// into claim) unless it draws into XScreenSaver's window of one monitor.
// False, after saying so, when another saver holds the display.
bool TakeTheX11Display(const TSdlOptions& options, const std::optional<std::string>& display,
                       std::optional<TSdlDisplayClaim>& claim) {
  if (!RunsOnX11(SDL_GetCurrentVideoDriver())) return true;
  EndOnXFaults(display.value_or(""));
  if (options.Mode == TDisplayMode::Embedded) return true;
  claim.emplace();
  if (claim->Held()) return true;
  std::fprintf(stderr, "quellmoor: a saver is already running on the display %s\n", display.value_or("").c_str());
  return false;
}

// SDL_Quit when leaving, after everything made over SDL is gone.
struct TSdlSubsystems {
  TSdlSubsystems(const std::optional<std::string>& videoDriver, const std::optional<std::string>& display) {
    // The saver shows its scene through X11 (and asks Xlib about the
    // display) unless told otherwise or only Wayland is there: SDL tries
    // no other driver, so none complains in its own words and none runs
    // without showing anything.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver.value_or("x11").c_str());
    if (SDL_Init(SDL_INIT_VIDEO) != 0) ExpectTheX11Driver(videoDriver, display, nullptr, SDL_GetError());
  }
  ~TSdlSubsystems() { SDL_Quit(); }
  TSdlSubsystems(const TSdlSubsystems&) = delete;
  TSdlSubsystems& operator=(const TSdlSubsystems&) = delete;
};

int RunSaver(const TSdlOptions& options, double startSeconds) {
  try {
    // The handlers before anything they must clean is made: a signal while
    // SDL waits on a slow X server still takes the directory with it.
    SetSdlHints();
    InstallTerminationHandlers();
    AdviseHugePagesForLargeArrays();
    std::optional<std::string> videoDriver = Environment("SDL_VIDEODRIVER");
    const std::optional<std::string> display = Environment("DISPLAY");
    // A Wayland session without XWayland: SDL's Wayland driver.
    if (!videoDriver && !display && Environment("WAYLAND_DISPLAY")) videoDriver = "wayland";
    ExpectADisplay(videoDriver, display);
    ExpectAWaylandSeat(videoDriver);
    TSdlTempDir tempDir;
    KeepClientLibrariesInside("/run/user", tempDir.LibrarySubdirectory());
    const TSdlSubsystems sdl(videoDriver, display);
    ExpectTheX11Driver(videoDriver, display, SDL_GetCurrentVideoDriver(), "");
    // Xlib is asked only about the display SDL itself runs on.
    const bool onX11 = RunsOnX11(SDL_GetCurrentVideoDriver());
    // Only X11 gives SDL a window framebuffer of its own; elsewhere
    // (Wayland) a window's pixels reach the screen through a texture.
    if (!onX11) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    if (options.Mode == TDisplayMode::Embedded && !onX11) {
      throw EQxError(std::string("-root and --window-id draw into an X window; SDL runs its ") +
                     SDL_GetCurrentVideoDriver() + " driver (SDL_VIDEODRIVER)");
    }
    std::optional<TSdlDisplayClaim> claim;
    if (!TakeTheX11Display(options, display, claim)) return 0;

    const std::string programPath = OwnProgramPath();
    const TSceneSource scene = ResolveScene(programPath, options.SceneFile);
    std::optional<uint64_t> windowId = options.WindowId;
    if (options.Mode == TDisplayMode::Embedded && !windowId) windowId = RootWindowOfDisplay();
    if (windowId && !WindowExists(*windowId)) {
      char id[32];
      std::snprintf(id, sizeof id, "0x%llx", static_cast<unsigned long long>(*windowId));
      throw EQxError(std::string("There is no window ") + id + " to draw into");
    }

    const TSeedScope seed(options.Seed);
    TSdlClock clock;
    TStderrMessageBox messageBox;
    const std::unique_ptr<ISettingsStore> settingsFile = MakeIniFileStore(SettingsFileName(programPath));
    TSdlAudioOutput audio;
    TWaveMixFactory mixers(audio);
    TNoPasswordCheck closePlatform;
    TSdlFrameStats stats(startSeconds, options.Stats);
    if (options.Stats && onX11) stats.WatchServer(XServerProcessId());
    TSdlSaverWindow window(options.Mode, windowId, options.ShowFps, stats);
    // The sounds are extracted, read and converted on a thread of their
    // own: the first frame and the input never wait for them.
    // A termination signal stops it beginning any file the handler would
    // then have to chase.
    TThreadedWavePreparer preparer(&TSdlTempDir::NoMoreFiles());
    const TSaverSeams seams{window, clock, tempDir, messageBox, *settingsFile, mixers, closePlatform, preparer};
    TSaverSession session(seams, scene, options.Mode == TDisplayMode::Windowed, options.Overrides);
    window.Attach(session);
    const bool running = session.Show();
    if (session.SoundsPrepared()) RemoveTempDir(session, tempDir);
    if (!running) return kExitFailure;
    RunFrames(session, window, audio, options, stats, tempDir);
    if (options.Stats) std::fputs(stats.Summary(session.Settings()).c_str(), stdout);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quellmoor: %s\n", error.what());
    return kExitFailure;
  }
}

}  // namespace

}  // namespace qx::sdl

int main(int argc, char** argv) {
  using namespace qx::sdl;
  const double startSeconds = MonotonicSeconds();
  TSdlOptions options;
  try {
    options = ParseSdlArguments(std::vector<std::string>(argv + 1, argv + argc), Environment("XSCREENSAVER_WINDOW"));
  } catch (const std::exception& error) {
    std::fputs(qx::UsageErrorReport("quellmoor", error.what()).c_str(), stderr);
    return kExitUsage;
  }
  if (options.Help) {
    std::fputs(SdlUsage().c_str(), stdout);
    return 0;
  }
  if (options.Version) {
    std::printf("quellmoor %s\n", qx::kVersion);
    return 0;
  }
  if (options.AddToXScreenSaver) return AddToUsersXScreenSaver();
  return RunSaver(options, startSeconds);
}
