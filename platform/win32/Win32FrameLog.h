#pragma once
// An opt-in log of the saver's frame timing, for measuring the frame rate
// and the CPU cost under a real system. The environment variable
// QX_FRAME_LOG names the file; without it nothing is measured.
// Implements: the clocks (QueryPerformanceCounter, GetProcessTimes) for the
// core's frame statistics, the time of each copy onto the window, a memcpy
// of a frame of the screen's size (from the cache and from main memory)
// for scale, and under Wine the wineserver's CPU time per frame, read from
// its /proc entry through Wine's Z: drive.
// Leaves out: any effect on the saver itself.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/uFrameStats.h"
#include "common/uIntervalHistogram.h"

namespace qx {

class TWin32FrameLog {
 public:
  // Reads QX_FRAME_LOG; nullptr when it is not set.
  static std::unique_ptr<TWin32FrameLog> FromEnvironment();

  explicit TWin32FrameLog(std::string path);
  ~TWin32FrameLog();
  TWin32FrameLog(const TWin32FrameLog&) = delete;
  TWin32FrameLog& operator=(const TWin32FrameLog&) = delete;

  // Called around the copy of each frame onto a client area of that size.
  void DrawStarted();
  void FrameDrawn(int32_t width, int32_t height);
  // What the frame just drawn sent: how many rectangles, of how many pixels.
  void RectsSent(size_t rects, int64_t pixels);

 private:
  void Write() const;

  std::string Path_;
  TFrameStats Frames_{true};
  TIntervalHistogram DrawMilliseconds_;  // bounded, however long the run
  double DrawStart_ = 0;
  int64_t RectsSent_ = 0;
  int64_t PixelsSent_ = 0;
  int64_t FramesSent_ = 0;
  std::optional<std::string> WineServerStat_;  // the path of its stat file
  std::optional<double> WineServerCpuAtFirstFrame_;
};

}  // namespace qx
