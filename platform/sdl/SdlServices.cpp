// The clock and the message box of the Linux saver.
// Implements: a monotonic millisecond tick and a sleep that resumes after
// interruptions; messages on standard error.
// Leaves out: graphical message boxes.

#include "SdlServices.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

namespace qx::sdl {

uint32_t TSdlClock::TickCount() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void TSdlClock::Sleep(uint32_t milliseconds) {
  timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void TStderrMessageBox::Show(const std::string& title, const std::string& text, TMessageIcon icon) {
  const char* kind = icon == TMessageIcon::Error ? "error" : icon == TMessageIcon::Warning ? "warning" : "note";
  std::fprintf(stderr, "quellmoor: %s: %s: %s\n", kind, title.c_str(), text.c_str());
}

}  // namespace qx::sdl
