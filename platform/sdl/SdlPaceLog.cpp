// The pace log of long runs.
// Implements: QX_PACE_LOG, one line a minute appended and flushed, so
// that a run ended by a signal keeps every minute before it.
// Leaves out: the statistics of --stats (SdlFrameStats).

#include "SdlPaceLog.h"

#include <cstdio>
#include <cstdlib>

namespace qx::sdl {

std::unique_ptr<TSdlPaceLog> TSdlPaceLog::FromEnvironment() {
  const char* path = std::getenv("QX_PACE_LOG");
  if (!path || !*path) return nullptr;
  return std::make_unique<TSdlPaceLog>(path);
}

void TSdlPaceLog::FramePresented(double seconds) {
  if (!Started_) {
    Started_ = true;
    FirstSeconds_ = LineStartSeconds_ = LastSeconds_ = seconds;
    return;
  }
  Minute_.Add((seconds - LastSeconds_) * 1000.0);
  LastSeconds_ = seconds;
  if (seconds - LineStartSeconds_ >= kLineSeconds) WriteLine(seconds);
}

void TSdlPaceLog::WriteLine(double seconds) {
  if (std::FILE* file = std::fopen(Path_.c_str(), "a")) {
    std::fprintf(file, "%.0f %llu %.2f %.2f %.2f\n", seconds - FirstSeconds_,
                 static_cast<unsigned long long>(Minute_.Count()), Minute_.Percentile(0.5), Minute_.Percentile(0.95),
                 Minute_.Percentile(0.99));
    std::fclose(file);
  }
  Minute_.Clear();
  LineStartSeconds_ = seconds;
}

}  // namespace qx::sdl
