// Frame statistics of the Linux saver.
// Implements: the clocks (CLOCK_MONOTONIC, the process's CPU clock, an
// X server's /proc/<pid>/stat), the --fps text, the --stats summary.
// Leaves out: the statistics themselves (the core's TFrameStats), drawing
// the text (SdlOverlay) and deciding when to end.

#include "SdlFrameStats.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace qx::sdl {

namespace {

double SecondsOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr size_t kOverlayWidth = 18;

const char* OnOff(bool value) { return value ? "on" : "off"; }

double Ratio(double value, double unit) { return unit > 0 ? value / unit : 0.0; }

}  // namespace

double MonotonicSeconds() { return SecondsOf(CLOCK_MONOTONIC); }
double ProcessCpuSeconds() { return SecondsOf(CLOCK_PROCESS_CPUTIME_ID); }

std::optional<double> CpuSecondsOfProcess(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  if (!file) return std::nullopt;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::optional<uint64_t> ticks = CpuTicksOfProcStat(text);
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  if (!ticks || ticksPerSecond <= 0) return std::nullopt;
  return static_cast<double>(*ticks) / static_cast<double>(ticksPerSecond);
}

void TSdlFrameStats::FramePresented(int32_t width, int32_t height) {
  if (Frames_.Frames() == 0 && ServerPid_) ServerCpuAtFirstFrame_ = CpuSecondsOfProcess(*ServerPid_);
  const double now = MonotonicSeconds();
  Frames_.FramePresented(now, ProcessCpuSeconds(), width, height);
  if (PaceLog_) PaceLog_->FramePresented(now);
  const std::optional<double> fps = Frames_.LastSecondFps();
  const std::optional<double> load = Frames_.LastSecondLoad();
  if (!fps || !load || (*fps == OverlayFps_ && *load == OverlayLoad_)) return;
  OverlayFps_ = *fps;
  OverlayLoad_ = *load;
  char text[64];
  std::snprintf(text, sizeof text, "%.1f FPS %.0f%% CPU", *fps, *load);
  OverlayText_ = text;
  if (OverlayText_.size() < kOverlayWidth) OverlayText_.resize(kOverlayWidth, ' ');
}

std::string TSdlFrameStats::Summary(const TSettings& settings) const {
  const int64_t frames = Frames_.Frames();
  const double cpuPerFrame = Frames_.CpuPerFrameMilliseconds();
  const TMemcpyYardstick memcpy = MeasureFrameMemcpy(Frames_.FrameWidth(), Frames_.FrameHeight(), MonotonicSeconds);
  std::string server = "X server CPU time per frame: not readable\n";
  if (ServerCpuAtFirstFrame_ && frames > 1) {
    if (const std::optional<double> now = CpuSecondsOfProcess(*ServerPid_)) {
      // The server is measured to the summary, a few milliseconds past the
      // last frame; its clock ticks are coarse, so runs of a few frames say little.
      const double perFrame = (*now - *ServerCpuAtFirstFrame_) / static_cast<double>(frames - 1) * 1000.0;
      char line[160];
      std::snprintf(line, sizeof line,
                    "X server CPU time per frame: %.3f ms\n"
                    "program and X server CPU time per frame / memcpy from main memory: %.2f\n",
                    perFrame, Ratio(cpuPerFrame + perFrame, memcpy.FromMainMemoryMilliseconds));
      server = line;
    }
  }
  char text[1536];
  std::snprintf(text, sizeof text,
                "settings: speed %d, stretch %s, proportional %s, sound %s\n"
                "frames: %lld\n"
                "frame size: %dx%d\n"
                "median frame interval: %.2f ms\n"
                "frame interval p95 / p99: %.2f / %.2f ms\n"
                "CPU time per frame: %.3f ms\n"
                "memcpy of one frame: %.3f ms\n"
                "memcpy of one frame from main memory: %.3f ms\n"
                "CPU time per frame / memcpy: %.2f\n"
                "CPU time per frame / memcpy from main memory: %.2f\n"
                "%s"
                "start to first frame: %.1f ms\n",
                settings.Speed, OnOff(settings.Stretch), OnOff(settings.Proportional), OnOff(settings.Sound),
                static_cast<long long>(frames), Frames_.FrameWidth(), Frames_.FrameHeight(),
                Frames_.MedianIntervalMilliseconds(), Frames_.IntervalPercentileMilliseconds(0.95),
                Frames_.IntervalPercentileMilliseconds(0.99), cpuPerFrame, memcpy.CachedMilliseconds,
                memcpy.FromMainMemoryMilliseconds, Ratio(cpuPerFrame, memcpy.CachedMilliseconds),
                Ratio(cpuPerFrame, memcpy.FromMainMemoryMilliseconds), server.c_str(),
                frames > 0 ? (Frames_.FirstFrameSeconds() - StartSeconds_) * 1000.0 : 0.0);
  return text;
}

}  // namespace qx::sdl
