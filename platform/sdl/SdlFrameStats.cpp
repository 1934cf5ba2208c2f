// Frame statistics of the Linux saver.
// Implements: presentation times, CPU time per frame, the --fps text, the
// --stats summary with a memcpy of the same frame as yardstick.
// Leaves out: drawing the text (SdlOverlay) and deciding when to end.

#include "SdlFrameStats.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qx::sdl {

namespace {

double SecondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class T>
double Median(std::vector<T> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return static_cast<double>(values[middle]);
}

constexpr size_t kOverlayWidth = 18;

const char* OnOff(bool value) { return value ? "on" : "off"; }

}  // namespace

double MonotonicSeconds() { return SecondsOf(CLOCK_MONOTONIC); }
double ProcessCpuSeconds() { return SecondsOf(CLOCK_PROCESS_CPUTIME_ID); }

void TSdlFrameStats::FramePresented(int32_t width, int32_t height) {
  const double now = MonotonicSeconds();
  const double cpu = ProcessCpuSeconds();
  if (Frames_ == 0) {
    FirstFrameSeconds_ = now;
    FirstFrameCpu_ = cpu;
    WindowStartSeconds_ = now;
    WindowStartCpu_ = cpu;
  } else if (KeepIntervals_) {
    Intervals_.push_back(static_cast<float>((now - LastFrameSeconds_) * 1000.0));
  }
  ++Frames_;
  if (Frames_ == 1) WindowStartFrames_ = 1;
  LastFrameSeconds_ = now;
  LastFrameCpu_ = cpu;
  FrameWidth_ = width;
  FrameHeight_ = height;

  const double span = now - WindowStartSeconds_;
  if (span >= 1.0) {
    char text[64];
    const double fps = static_cast<double>(Frames_ - WindowStartFrames_) / span;
    const double load = (cpu - WindowStartCpu_) / span * 100.0;
    std::snprintf(text, sizeof text, "%.1f FPS %.0f%% CPU", fps, load);
    OverlayText_ = text;
    if (OverlayText_.size() < kOverlayWidth) OverlayText_.resize(kOverlayWidth, ' ');
    WindowStartSeconds_ = now;
    WindowStartCpu_ = cpu;
    WindowStartFrames_ = Frames_;
  }
}

std::string TSdlFrameStats::Summary(const TSettings& settings) const {
  const double cpuPerFrame =
      Frames_ > 1 ? (LastFrameCpu_ - FirstFrameCpu_) / static_cast<double>(Frames_ - 1) * 1000.0 : 0.0;
  const double memcpyMs = FrameWidth_ > 0 ? MeasureFrameMemcpyMilliseconds(FrameWidth_, FrameHeight_) : 0.0;
  char text[1024];
  std::snprintf(text, sizeof text,
                "settings: speed %d, stretch %s, proportional %s, sound %s\n"
                "frames: %lld\n"
                "frame size: %dx%d\n"
                "median frame interval: %.2f ms\n"
                "CPU time per frame: %.3f ms\n"
                "memcpy of one frame: %.3f ms\n"
                "CPU time per frame / memcpy: %.2f\n"
                "start to first frame: %.1f ms\n",
                settings.Speed, OnOff(settings.Stretch), OnOff(settings.Proportional), OnOff(settings.Sound),
                static_cast<long long>(Frames_), FrameWidth_, FrameHeight_, Median(Intervals_), cpuPerFrame,
                memcpyMs, memcpyMs > 0 ? cpuPerFrame / memcpyMs : 0.0,
                Frames_ > 0 ? (FirstFrameSeconds_ - StartSeconds_) * 1000.0 : 0.0);
  return text;
}

double MeasureFrameMemcpyMilliseconds(int32_t width, int32_t height) {
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  std::vector<unsigned char> source(bytes, 0x5A);
  std::vector<unsigned char> target(bytes, 0);
  std::vector<double> times;
  for (int run = 0; run < 21; ++run) {
    const double start = MonotonicSeconds();
    std::memcpy(target.data(), source.data(), bytes);
    times.push_back((MonotonicSeconds() - start) * 1000.0);
    // Keeps the copy from being optimised away.
    source[static_cast<size_t>(run) % bytes] = target[(static_cast<size_t>(run) * 7919) % bytes];
  }
  return Median(times);
}

}  // namespace qx::sdl
