// Where the scene goes on another monitor when it is shown on every
// monitor: fitted to that monitor's size by the same settings.

#include <gtest/gtest.h>

#include "saver/uMonitorPlacement.h"

namespace qx {
namespace {

TEST(SceneOnMonitor, FitsTheFrameToTheMonitorByTheSettings) {
  struct TCase {
    const char* Name;
    TSize Frame;
    TSize Monitor;
    bool Stretch;
    bool Proportional;
    TRect Placement;
  };
  const TCase cases[] = {
      {"stretched fills the monitor", {1280, 1024}, {1024, 768}, true, false, {0, 0, 1024, 768}},
      {"proportional, wider monitor: bars left and right", {1280, 1024}, {1920, 1080}, true, true,
       {285, 0, 1350, 1080}},
      {"proportional, taller monitor: bars above and below", {1920, 1080}, {1280, 1024}, true, true,
       {0, 152, 1280, 720}},
      {"proportional, the same aspect fills it", {1920, 1080}, {3840, 2160}, true, true, {0, 0, 3840, 2160}},
      {"unstretched keeps its size, centred", {1024, 768}, {1920, 1080}, false, false, {448, 156, 1024, 768}},
      {"unstretched and larger shows its centre", {1920, 1080}, {1280, 1024}, false, true, {-320, -28, 1920, 1080}},
      {"an empty frame counts as one pixel: a square", {0, 0}, {1024, 768}, true, true, {128, 0, 768, 768}},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SceneOnMonitor(c.Frame, c.Monitor, c.Stretch, c.Proportional), c.Placement) << c.Name;
  }
}

}  // namespace
}  // namespace qx
