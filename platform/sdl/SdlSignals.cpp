// Termination signals.
// Implements: SIGTERM, SIGINT and SIGHUP remove the temporary directory
// (async-signal-safe calls only) and end the process with the signal's
// default action, so the parent sees how it ended.
// Leaves out: any clean-up that needs the display or the sound device; the
// system releases both when the process is gone.

#include "SdlSignals.h"

#include <csignal>

#include "SdlTempDir.h"

namespace qx::sdl {

namespace {

void OnTerminationSignal(int signalNumber) {
  TSdlTempDir::RemoveOnSignal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

}  // namespace

void InstallTerminationHandlers() {
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigfillset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) sigaction(signalNumber, &action, nullptr);
}

}  // namespace qx::sdl
