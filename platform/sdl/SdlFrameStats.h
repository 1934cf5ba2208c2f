#pragma once
// What the Linux saver measures about its own frames, over the core's
// TFrameStats with this system's clocks: the --fps text and the summary of
// --stats (median frame interval, CPU time per frame beside a memcpy of a
// screen-sized frame from the cache and from main memory, the X server's
// CPU time per frame where its /proc entry can be read, start to first
// frame).

#include <cstdint>
#include <optional>
#include <string>

#include <memory>

#include "SdlPaceLog.h"
#include "common/uFrameStats.h"
#include "config/uSettings.h"

namespace qx::sdl {

// Seconds of a monotonic clock and of the process's CPU time.
double MonotonicSeconds();
double ProcessCpuSeconds();
// The CPU time a process has used, from /proc/<pid>/stat; nothing when it
// cannot be read.
std::optional<double> CpuSecondsOfProcess(int pid);

class TSdlFrameStats {
 public:
  // startSeconds: MonotonicSeconds() when the program started. keepIntervals:
  // see TFrameStats.
  TSdlFrameStats(double startSeconds, bool keepIntervals)
      : StartSeconds_(startSeconds), Frames_(keepIntervals), PaceLog_(TSdlPaceLog::FromEnvironment()) {}

  // The X server whose CPU time the summary reports beside the program's.
  void WatchServer(std::optional<int> pid) { ServerPid_ = pid; }

  // A frame of that size (the client area) has just been presented.
  void FramePresented(int32_t width, int32_t height);
  int64_t Frames() const { return Frames_.Frames(); }

  // "31.2 FPS 4% CPU", over about the last second, padded with blanks to
  // one width so that a shorter text never leaves old pixels beside it;
  // "" before the first second.
  const std::string& OverlayText() const { return OverlayText_; }

  // The summary --stats prints.
  std::string Summary(const TSettings& settings) const;

 private:
  double StartSeconds_;
  TFrameStats Frames_;
  std::optional<int> ServerPid_;
  std::unique_ptr<TSdlPaceLog> PaceLog_;  // QX_PACE_LOG
  std::optional<double> ServerCpuAtFirstFrame_;
  std::string OverlayText_;
  // The figures of the text, which change about once a second.
  double OverlayFps_ = -1;
  double OverlayLoad_ = -1;
};

}  // namespace qx::sdl
