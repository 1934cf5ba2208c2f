#pragma once
// What the saver measures about its own frames: the moment each frame
// reached the screen, the process's CPU time, the frame rate and CPU load
// of the last second for the --fps corner, and the summary of --stats
// (median frame interval, CPU time per frame beside the time of one memcpy
// of the same frame, start to first frame).

#include <cstdint>
#include <string>
#include <vector>

#include "config/uSettings.h"

namespace qx::sdl {

// Seconds of a monotonic clock and of the process's CPU time.
double MonotonicSeconds();
double ProcessCpuSeconds();

class TSdlFrameStats {
 public:
  // startSeconds: MonotonicSeconds() when the program started. Only with
  // keepIntervals are the frame intervals kept for Summary's median: a saver
  // left running for days would otherwise hold one per frame.
  TSdlFrameStats(double startSeconds, bool keepIntervals)
      : StartSeconds_(startSeconds), KeepIntervals_(keepIntervals) {}

  // A frame of that size has just been presented.
  void FramePresented(int32_t width, int32_t height);
  int64_t Frames() const { return Frames_; }

  // "31.2 FPS 4% CPU", over about the last second, padded with blanks to
  // one width so that a shorter text never leaves old pixels beside it;
  // "" before the first second.
  const std::string& OverlayText() const { return OverlayText_; }

  // The summary --stats prints.
  std::string Summary(const TSettings& settings) const;

 private:
  double StartSeconds_;
  bool KeepIntervals_;
  int64_t Frames_ = 0;
  double FirstFrameSeconds_ = 0;
  double FirstFrameCpu_ = 0;
  double LastFrameSeconds_ = 0;
  double LastFrameCpu_ = 0;
  int32_t FrameWidth_ = 0;
  int32_t FrameHeight_ = 0;
  std::vector<float> Intervals_;  // milliseconds between consecutive frames

  double WindowStartSeconds_ = 0;
  double WindowStartCpu_ = 0;
  int64_t WindowStartFrames_ = 0;
  std::string OverlayText_;
};

// The median time of one memcpy of a width x height 32-bit frame, in
// milliseconds, measured now.
double MeasureFrameMemcpyMilliseconds(int32_t width, int32_t height);

}  // namespace qx::sdl
