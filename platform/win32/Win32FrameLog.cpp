#include "Win32FrameLog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qx {

namespace {

double Seconds() {
  static const double frequency = [] {
    LARGE_INTEGER value;
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? static_cast<double>(value.QuadPart) : 1.0;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / frequency;
}

double ProcessCpuSeconds() {
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return 0;
  auto value = [](const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  return static_cast<double>(value(kernel) + value(user)) * 1e-7;
}

// C stdio rather than a file stream: a stream would link the C++
// library's locale machinery into the program, most of its size.
std::string FileText(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return {};
  std::string text;
  char block[4096];
  size_t count;
  while ((count = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, count);
  std::fclose(file);
  return text;
}

// The value of the environment variable, empty when it is not set.
std::string EnvironmentValue(const char* name) {
  char value[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

// Under Wine the host's /proc is Z:\proc: the stat file of the process
// whose command name starts with wineserver (Debian runs wineserver32 or
// wineserver64); nothing elsewhere. Other Wine prefixes may have servers
// of their own on the same machine: when this process names its prefix
// (WINEPREFIX), only the server started with the same one counts.
std::optional<std::string> FindWineServerStat() {
  WIN32_FIND_DATAA entry;
  HANDLE search = FindFirstFileA("Z:\\proc\\*", &entry);
  if (search == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::string prefix = EnvironmentValue("WINEPREFIX");
  std::optional<std::string> found;
  do {
    const std::string name = entry.cFileName;
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string directory = "Z:\\proc\\" + name + "\\";
    if (FileText(directory + "stat").find("(wineserver") == std::string::npos) continue;
    if (prefix.empty() || ProcEnvironHolds(FileText(directory + "environ"), "WINEPREFIX", prefix)) {
      found = directory + "stat";
    }
  } while (!found && FindNextFileA(search, &entry));
  FindClose(search);
  return found;
}

// Linux counts a process's CPU time in ticks of 1/100 s on every platform
// Wine runs on (USER_HZ).
constexpr double kProcTicksPerSecond = 100.0;

std::optional<double> CpuSecondsOfStat(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  const std::optional<uint64_t> ticks = CpuTicksOfProcStat(FileText(*path));
  if (!ticks) return std::nullopt;
  return static_cast<double>(*ticks) / kProcTicksPerSecond;
}

}  // namespace

std::unique_ptr<TWin32FrameLog> TWin32FrameLog::FromEnvironment() {
  const char* path = std::getenv("QX_FRAME_LOG");
  if (!path || !*path) return nullptr;
  return std::make_unique<TWin32FrameLog>(path);
}

TWin32FrameLog::TWin32FrameLog(std::string path) : Path_(std::move(path)) {
  WineServerStat_ = FindWineServerStat();
}

TWin32FrameLog::~TWin32FrameLog() { Write(); }

void TWin32FrameLog::DrawStarted() { DrawStart_ = Seconds(); }

void TWin32FrameLog::FrameDrawn(int32_t width, int32_t height) {
  if (Frames_.Frames() == 0) WineServerCpuAtFirstFrame_ = CpuSecondsOfStat(WineServerStat_);
  const double now = Seconds();
  DrawMilliseconds_.Add((now - DrawStart_) * 1000.0);
  Frames_.FramePresented(now, ProcessCpuSeconds(), width, height);
}

void TWin32FrameLog::RectsSent(size_t rects, int64_t pixels) {
  RectsSent_ += static_cast<int64_t>(rects);
  PixelsSent_ += pixels;
  ++FramesSent_;
}

void TWin32FrameLog::Write() const {
  FILE* file = std::fopen(Path_.c_str(), "w");
  if (!file) return;
  const int64_t frames = Frames_.Frames();
  const double cpuPerFrame = Frames_.CpuPerFrameMilliseconds();
  const TMemcpyYardstick memcpy = MeasureFrameMemcpy(Frames_.FrameWidth(), Frames_.FrameHeight(), Seconds);
  auto ratio = [](double value, double unit) { return unit > 0 ? value / unit : 0.0; };
  std::fprintf(file, "frames %u\n", static_cast<unsigned>(frames));
  std::fprintf(file, "frame_size %dx%d\n", Frames_.FrameWidth(), Frames_.FrameHeight());
  std::fprintf(file, "median_interval_ms %.3f\n", Frames_.MedianIntervalMilliseconds());
  std::fprintf(file, "p95_interval_ms %.3f\n", Frames_.IntervalPercentileMilliseconds(0.95));
  std::fprintf(file, "p99_interval_ms %.3f\n", Frames_.IntervalPercentileMilliseconds(0.99));
  std::fprintf(file, "cpu_per_frame_ms %.3f\n", cpuPerFrame);
  std::fprintf(file, "median_draw_ms %.3f\n", DrawMilliseconds_.Percentile(0.5));
  const double sentFrames = FramesSent_ > 0 ? static_cast<double>(FramesSent_) : 1.0;
  std::fprintf(file, "rects_per_frame %.1f\n", static_cast<double>(RectsSent_) / sentFrames);
  std::fprintf(file, "pixels_sent_per_frame %.0f\n", static_cast<double>(PixelsSent_) / sentFrames);
  std::fprintf(file, "memcpy_cached_ms %.3f\n", memcpy.CachedMilliseconds);
  std::fprintf(file, "memcpy_main_memory_ms %.3f\n", memcpy.FromMainMemoryMilliseconds);
  std::fprintf(file, "cpu_per_frame_in_memcpys %.2f\n", ratio(cpuPerFrame, memcpy.CachedMilliseconds));
  std::fprintf(file, "cpu_per_frame_in_main_memory_memcpys %.2f\n",
               ratio(cpuPerFrame, memcpy.FromMainMemoryMilliseconds));
  const std::optional<double> serverNow = CpuSecondsOfStat(WineServerStat_);
  if (WineServerCpuAtFirstFrame_ && serverNow && frames > 1) {
    std::fprintf(file, "wineserver_cpu_per_frame_ms %.3f\n",
                 (*serverNow - *WineServerCpuAtFirstFrame_) / static_cast<double>(frames - 1) * 1000.0);
  } else {
    std::fprintf(file, "wineserver_cpu_per_frame_ms unreadable\n");
  }
  std::fclose(file);
}

}  // namespace qx
