#include "Win32FrameLog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx {

namespace {

int64_t Now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

uint64_t ProcessCpuTime() {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
  auto value = [](const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return value(kernel) + value(user);
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median of a few copies of one 32-bit 1280 x 1024 frame.
double MeasureMemcpy(int64_t frequency) {
  const size_t bytes = size_t{1280} * 1024 * 4;
  std::vector<char> source(bytes, 1), target(bytes, 0);
  std::vector<double> times;
  for (int i = 0; i < 21; ++i) {
    const int64_t start = Now();
    std::memcpy(target.data(), source.data(), bytes);
    times.push_back(static_cast<double>(Now() - start) * 1000.0 / static_cast<double>(frequency));
    source[static_cast<size_t>(i)] = target[bytes - 1 - static_cast<size_t>(i)];
  }
  return Median(times);
}

}  // namespace

std::unique_ptr<TWin32FrameLog> TWin32FrameLog::FromEnvironment() {
  const char* path = std::getenv("QX_FRAME_LOG");
  if (!path || !*path) return nullptr;
  return std::make_unique<TWin32FrameLog>(path);
}

TWin32FrameLog::TWin32FrameLog(std::string path) : Path_(std::move(path)) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  Frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  MemcpyMilliseconds_ = MeasureMemcpy(Frequency_);
  FrameTicks_.reserve(4096);
  DrawMilliseconds_.reserve(4096);
}

TWin32FrameLog::~TWin32FrameLog() { Write(); }

void TWin32FrameLog::DrawStarted() { DrawStart_ = Now(); }

void TWin32FrameLog::FrameDrawn() {
  const uint64_t cpu = ProcessCpuTime();
  if (FrameTicks_.empty()) FirstFrameCpu_ = cpu;
  LastFrameCpu_ = cpu;
  const int64_t now = Now();
  DrawMilliseconds_.push_back(static_cast<double>(now - DrawStart_) * 1000.0 / static_cast<double>(Frequency_));
  FrameTicks_.push_back(now);
}

void TWin32FrameLog::Write() const {
  FILE* file = std::fopen(Path_.c_str(), "w");
  if (!file) return;
  std::vector<double> intervals;
  for (size_t i = 1; i < FrameTicks_.size(); ++i) {
    intervals.push_back(static_cast<double>(FrameTicks_[i] - FrameTicks_[i - 1]) * 1000.0 /
                        static_cast<double>(Frequency_));
  }
  const size_t frameCount = FrameTicks_.size();
  const double cpuPerFrame =
      frameCount > 1 ? static_cast<double>(LastFrameCpu_ - FirstFrameCpu_) / 10000.0 / static_cast<double>(frameCount - 1)
                     : 0;
  std::fprintf(file, "frames %u\n", static_cast<unsigned>(frameCount));
  std::fprintf(file, "median_interval_ms %.3f\n", Median(intervals));
  std::fprintf(file, "cpu_per_frame_ms %.3f\n", cpuPerFrame);
  std::fprintf(file, "median_draw_ms %.3f\n", Median(DrawMilliseconds_));
  std::fprintf(file, "memcpy_1280x1024_ms %.3f\n", MemcpyMilliseconds_);
  std::fprintf(file, "cpu_per_frame_in_memcpys %.2f\n", MemcpyMilliseconds_ > 0 ? cpuPerFrame / MemcpyMilliseconds_ : 0);
  for (double interval : intervals) std::fprintf(file, "interval_ms %.3f\n", interval);
  std::fclose(file);
}

}  // namespace qx
