#pragma once
// What a saver measures about its own frames, the same on every platform:
// when each frame reached the screen, the CPU time per frame, the frame
// rate and load of the last second, and for scale the time of one memcpy
// of a frame of the screen's size, with the frame in the cache and with
// it coming from main memory. The clocks are the front end's: it passes
// the readings in (or a clock function to the memcpy yardstick).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/uIntervalHistogram.h"

namespace qx {

// Seconds of a monotonic clock.
using TSecondsClock = double (*)();

class TFrameStats {
 public:
  // Only with keepIntervals are the frame intervals counted for the median
  // and the tail (in a histogram of fixed size, however long the run).
  explicit TFrameStats(bool keepIntervals) : KeepIntervals_(keepIntervals) {}

  // A frame of that size reached the screen at seconds, with the process
  // having used cpuSeconds of CPU time so far. A second or more after the
  // last report, the last second's rate and load are renewed.
  void FramePresented(double seconds, double cpuSeconds, int32_t width, int32_t height);

  int64_t Frames() const { return Frames_; }
  int32_t FrameWidth() const { return FrameWidth_; }
  int32_t FrameHeight() const { return FrameHeight_; }
  double FirstFrameSeconds() const { return FirstFrameSeconds_; }
  // 0 with fewer than two frames (or without kept intervals); within
  // 5 microseconds (TIntervalHistogram).
  double MedianIntervalMilliseconds() const { return Intervals_.Percentile(0.5); }
  // The interval that fraction of the intervals do not exceed (0.95: p95).
  double IntervalPercentileMilliseconds(double fraction) const { return Intervals_.Percentile(fraction); }
  // The CPU time from the first frame to the last, per frame after the first.
  double CpuPerFrameMilliseconds() const;
  // Frames per second and CPU load in percent over about the last second;
  // nothing before the first second has passed.
  std::optional<double> LastSecondFps() const { return LastSecondFps_; }
  std::optional<double> LastSecondLoad() const { return LastSecondLoad_; }

 private:
  bool KeepIntervals_;
  int64_t Frames_ = 0;
  int32_t FrameWidth_ = 0;
  int32_t FrameHeight_ = 0;
  double FirstFrameSeconds_ = 0;
  double FirstFrameCpu_ = 0;
  double LastFrameSeconds_ = 0;
  double LastFrameCpu_ = 0;
  TIntervalHistogram Intervals_;  // milliseconds between consecutive frames

  double WindowStartSeconds_ = 0;
  double WindowStartCpu_ = 0;
  int64_t WindowStartFrames_ = 0;
  std::optional<double> LastSecondFps_;
  std::optional<double> LastSecondLoad_;
};

// The median time of one memcpy of a width x height 32-bit frame, in
// milliseconds: Cached copies the same frame again and again, so that it
// stays in the cache as far as it fits; FromMainMemory copies a different
// frame each time out of a pool larger than any cache.
struct TMemcpyYardstick {
  double CachedMilliseconds = 0;
  double FromMainMemoryMilliseconds = 0;
};
TMemcpyYardstick MeasureFrameMemcpy(int32_t width, int32_t height, TSecondsClock clock);

// The user plus system CPU time, in clock ticks, of a process's stat line
// as Linux's /proc/<pid>/stat gives it; nothing when the text is not one.
std::optional<uint64_t> CpuTicksOfProcStat(const std::string& statText);

// Whether a process's environment as Linux's /proc/<pid>/environ gives it
// (entries ended by NUL characters) holds the entry "name=value" exactly.
bool ProcEnvironHolds(const std::string& environText, const std::string& name, const std::string& value);

// The middle value (the upper one of an even count); 0 for none.
double MedianOf(std::vector<double> values);

}  // namespace qx
