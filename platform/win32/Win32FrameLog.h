#pragma once
// An opt-in log of the saver's frame timing, for measuring the frame rate
// and the CPU cost under a real system. The environment variable
// QX_FRAME_LOG names the file; without it nothing is measured.
// Implements: a time stamp per drawn frame (QueryPerformanceCounter), the
// time of each copy onto the window, the
// process's CPU time over the run (GetProcessTimes), and for scale the
// time of one memcpy of a 1280 x 1024 frame measured in the same process.
// Leaves out: any effect on the saver itself.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qx {

class TWin32FrameLog {
 public:
  // Reads QX_FRAME_LOG; nullptr when it is not set.
  static std::unique_ptr<TWin32FrameLog> FromEnvironment();

  explicit TWin32FrameLog(std::string path);
  ~TWin32FrameLog();
  TWin32FrameLog(const TWin32FrameLog&) = delete;
  TWin32FrameLog& operator=(const TWin32FrameLog&) = delete;

  // Called around the copy of each frame onto the window.
  void DrawStarted();
  void FrameDrawn();

 private:
  void Write() const;

  std::string Path_;
  int64_t Frequency_ = 1;
  double MemcpyMilliseconds_ = 0;
  std::vector<int64_t> FrameTicks_;
  std::vector<double> DrawMilliseconds_;
  int64_t DrawStart_ = 0;
  uint64_t FirstFrameCpu_ = 0;  // 100 ns units, at the first frame
  uint64_t LastFrameCpu_ = 0;
};

}  // namespace qx
