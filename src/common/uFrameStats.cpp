#include "common/uFrameStats.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qx {

namespace {

// The pool the main-memory copies come from holds at least this much, more
// than the largest last-level caches.
constexpr size_t kColdPoolBytes = size_t{96} * 1024 * 1024;
constexpr int kCopyRuns = 21;

}  // namespace

double MedianOf(std::vector<double> values) {
  if (values.empty()) return 0;
  const size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  return values[middle];
}

void TFrameStats::FramePresented(double seconds, double cpuSeconds, int32_t width, int32_t height) {
  if (Frames_ == 0) {
    FirstFrameSeconds_ = seconds;
    FirstFrameCpu_ = cpuSeconds;
    WindowStartSeconds_ = seconds;
    WindowStartCpu_ = cpuSeconds;
    WindowStartFrames_ = 1;
  } else if (KeepIntervals_) {
    Intervals_.Add((seconds - LastFrameSeconds_) * 1000.0);
  }
  ++Frames_;
  LastFrameSeconds_ = seconds;
  LastFrameCpu_ = cpuSeconds;
  FrameWidth_ = width;
  FrameHeight_ = height;

  const double span = seconds - WindowStartSeconds_;
  if (span >= 1.0) {
    LastSecondFps_ = static_cast<double>(Frames_ - WindowStartFrames_) / span;
    LastSecondLoad_ = (cpuSeconds - WindowStartCpu_) / span * 100.0;
    WindowStartSeconds_ = seconds;
    WindowStartCpu_ = cpuSeconds;
    WindowStartFrames_ = Frames_;
  }
}

double TFrameStats::CpuPerFrameMilliseconds() const {
  if (Frames_ < 2) return 0;
  return (LastFrameCpu_ - FirstFrameCpu_) / static_cast<double>(Frames_ - 1) * 1000.0;
}

TMemcpyYardstick MeasureFrameMemcpy(int32_t width, int32_t height, TSecondsClock clock) {
  TMemcpyYardstick yardstick;
  if (width <= 0 || height <= 0) return yardstick;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
  const size_t poolFrames = std::max<size_t>(2, (kColdPoolBytes + bytes - 1) / bytes);
  std::vector<unsigned char> pool;
  std::vector<unsigned char> target;
  try {
    pool.assign(bytes * poolFrames, 0x5A);
    target.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    return yardstick;
  }
  std::vector<double> cached;
  std::vector<double> cold;
  for (int run = 0; run < kCopyRuns; ++run) {
    double start = clock();
    std::memcpy(target.data(), pool.data(), bytes);
    cached.push_back((clock() - start) * 1000.0);
    // Each cold copy reads a frame of the pool not read for poolFrames - 1 runs.
    const unsigned char* source = pool.data() + bytes * (1 + static_cast<size_t>(run) % (poolFrames - 1));
    start = clock();
    std::memcpy(target.data(), source, bytes);
    cold.push_back((clock() - start) * 1000.0);
    // Keeps the copies from being optimised away.
    pool[static_cast<size_t>(run) % bytes] = target[(static_cast<size_t>(run) * 7919) % bytes];
  }
  yardstick.CachedMilliseconds = MedianOf(cached);
  yardstick.FromMainMemoryMilliseconds = MedianOf(cold);
  return yardstick;
}

// "pid (comm) state ppid ..." where comm may hold blanks and parentheses:
// the fields after the last ')' are state (3) .. utime (14), stime (15).
std::optional<uint64_t> CpuTicksOfProcStat(const std::string& statText) {
  const size_t close = statText.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  // Split at blanks by hand: a string stream would bring the C++ library's
  // whole locale machinery into the Windows program.
  constexpr const char* kBlanks = " \t\n\v\f\r";
  size_t at = close + 1;
  uint64_t user = 0;
  uint64_t system = 0;
  for (int number = 3; number <= 15; ++number) {
    const size_t begin = statText.find_first_not_of(kBlanks, at);
    if (begin == std::string::npos) return std::nullopt;
    at = std::min(statText.find_first_of(kBlanks, begin), statText.size());
    if (number < 14) continue;
    const std::string field = statText.substr(begin, at - begin);
    char* end = nullptr;
    const unsigned long long value = std::strtoull(field.c_str(), &end, 10);
    if (end == field.c_str() || *end != '\0' || field[0] == '-') return std::nullopt;
    (number == 14 ? user : system) = value;
  }
  return user + system;
}

bool ProcEnvironHolds(const std::string& environText, const std::string& name, const std::string& value) {
  const std::string entry = name + "=" + value;
  size_t begin = 0;
  while (begin < environText.size()) {
    const size_t end = std::min(environText.find('\0', begin), environText.size());
    if (environText.compare(begin, end - begin, entry) == 0) return true;
    begin = end + 1;
  }
  return false;
}

}  // namespace qx
