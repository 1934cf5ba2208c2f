#pragma once
// An opt-in log of the Linux saver's pace for long runs (bench/soak-linux):
// the environment variable QX_PACE_LOG names a file to which one line is
// appended each minute, "<seconds since the first frame> <frames in that
// minute> <median> <p95> <p99>" (frame intervals in milliseconds, counted
// in a histogram of fixed size that starts afresh each minute). Without it
// nothing is measured.

#include <memory>
#include <string>

#include "common/uIntervalHistogram.h"

namespace qx::sdl {

class TSdlPaceLog {
 public:
  static constexpr double kLineSeconds = 60.0;

  // Reads QX_PACE_LOG; nullptr when it is not set.
  static std::unique_ptr<TSdlPaceLog> FromEnvironment();
  explicit TSdlPaceLog(std::string path) : Path_(std::move(path)) {}

  // A frame reached the screen at seconds (a monotonic clock).
  void FramePresented(double seconds);

 private:
  void WriteLine(double seconds);

  std::string Path_;
  TIntervalHistogram Minute_;
  bool Started_ = false;
  double FirstSeconds_ = 0;
  double LineStartSeconds_ = 0;
  double LastSeconds_ = 0;
};

}  // namespace qx::sdl
