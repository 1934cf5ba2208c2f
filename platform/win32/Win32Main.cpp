// The Windows program's entry point.
// Implements: the command line handed to the core's start-up decision, the
// single-instance semaphore, and the hand-over to the chosen action (saver
// window, still preview, configuration dialog, password change).
// Leaves out: every rule of the decision itself (the core's
// uStartupDecision).
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Win32ClosePlatform.h"
#include "Win32ConfigDialog.h"
#include "Win32Preview.h"
#include "Win32ProfileStore.h"
#include "Win32SaverWindow.h"
#include "Win32Services.h"
#include "Win32WaveOut.h"
#include "config/uSettings.h"
#include "saver/uSaverSession.h"
#include "sound/uWaveMixer.h"
#include "startup/uStartupDecision.h"

namespace qx {
namespace {

int RunSaver(HINSTANCE instance, const std::string& programPath, bool windowed) {
  TWin32Clock clock;
  TWin32TempFiles tempFiles;
  TWin32MessageBox messageBox;
  TWin32ProfileStore settings(SettingsFileName(programPath));
  // The device outlives every mixer the session creates over it.
  TWin32WaveOut waveOut;
  TWaveMixFactory mixerFactory(waveOut);
  TWin32SaverWindow window(instance, windowed);
  messageBox.SetOwner(window.Handle());
  TWin32ClosePlatform closePlatform(window.Handle());
  // The sounds are read and converted on a thread of their own while the
  // first frames are shown.
  TThreadedWavePreparer preparer;
  const TSaverSeams seams{window, clock, tempFiles, messageBox, settings, mixerFactory, closePlatform, preparer};
  TSaverSession session(seams, programPath, windowed);
  return window.Run(session);
}

int RunPreview(const std::string& programPath, const std::string& handleArgument) {
  TWin32MessageBox messageBox;
  const auto preview = WindowFromHandleArgument(handleArgument, messageBox);
  if (!preview) return 1;
  TWin32Clock clock;
  TWin32TempFiles tempFiles;
  return RunStillPreview(*preview, programPath, tempFiles, messageBox, clock);
}

int RunAction(HINSTANCE instance, const std::string& programPath, const TStartupDecision& decision) {
  switch (decision.Action) {
    case TStartupAction::StillPreview: return RunPreview(programPath, decision.HandleArgument);
    case TStartupAction::FullScreenSaver: return RunSaver(instance, programPath, false);
    case TStartupAction::WindowedSaver: return RunSaver(instance, programPath, true);
    case TStartupAction::ConfigDialog: return RunConfigDialog(instance, programPath);
    case TStartupAction::PasswordChange:
    case TStartupAction::None: break;
  }
  return 0;
}

int Main(HINSTANCE instance) {
  const std::string programPath = ProgramPath();
  std::vector<std::string> arguments;
  for (int i = 1; i < __argc; ++i) arguments.emplace_back(__argv[i]);
  const TStartupDecision decision = DecideStartup(programPath, arguments);
  if (decision.Action == TStartupAction::PasswordChange) {
    TWin32MessageBox messageBox;
    return RunPasswordChange(decision.HandleArgument, messageBox);
  }
  HANDLE semaphore = nullptr;
  if (NeedsSingleInstance(decision.Action)) {
    const std::string name(kSingleInstanceSemaphoreName);
    semaphore = CreateSemaphoreA(nullptr, 0, 1, name.c_str());
    // Another instance holds it: end at once, showing nothing. Without a
    // semaphore at all the program goes on unguarded.
    if (semaphore && GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(semaphore);
      return 0;
    }
  }
  const int exitCode = RunAction(instance, programPath, decision);
  if (semaphore) CloseHandle(semaphore);
  return exitCode;
}

}  // namespace
}  // namespace qx

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  try {
    return qx::Main(instance);
  } catch (const std::exception& error) {
    // Nothing should reach here; if it does, say what instead of vanishing.
    const std::string title(qx::kApplicationTitle);
    MessageBoxA(nullptr, error.what(), title.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    return 1;
  }
}
