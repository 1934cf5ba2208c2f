// The sound feed held to real time: a device that takes every buffer at
// once is made to wait, a device that plays at its own pace never is.

#include "sound/uFeedPacer.h"

#include <gtest/gtest.h>

namespace qx {
namespace {

constexpr int32_t kRate = 22050;
constexpr size_t kBuffer = 1024;  // about 46 ms

// A device that takes each buffer the moment it is given: the feed, with
// the waits the pacer asks for taken, keeps to the wall clock within the
// lead, and waits about one buffer's time per buffer once ahead.
TEST(FeedPacer, AnInstantDeviceIsHeldToRealTime) {
  TFeedPacer pacer(kRate);
  uint64_t now = 1000;
  uint64_t waited = 0;
  uint64_t fed = 0;
  for (int buffer = 0; buffer < 1000; ++buffer) {
    const uint32_t wait = pacer.AfterFeed(kBuffer, now);
    fed += kBuffer;
    now += wait;
    waited += wait;
    const double fedMs = static_cast<double>(fed) * 1000.0 / kRate;
    EXPECT_LE(fedMs - static_cast<double>(now - 1000), TFeedPacer::kLeadMilliseconds + 1.0) << buffer;
  }
  const double playedMs = static_cast<double>(fed) * 1000.0 / kRate;
  EXPECT_NEAR(static_cast<double>(waited), playedMs - TFeedPacer::kLeadMilliseconds, 2.0);
}

// A device asking at its own pace (a buffer each 46 ms, with the jitter of
// a real one) is never made to wait.
TEST(FeedPacer, ADeviceAtItsOwnPaceNeverWaits) {
  TFeedPacer pacer(kRate);
  const double bufferMs = kBuffer * 1000.0 / kRate;
  for (int buffer = 0; buffer < 2000; ++buffer) {
    // Four buffers asked for at once at the start, as a device fills its
    // own buffer; then one per buffer's time, 20 ms early or late.
    const double at = buffer < 4 ? 0.0 : (buffer - 3) * bufferMs + (buffer % 2 ? 20.0 : -20.0);
    EXPECT_EQ(pacer.AfterFeed(kBuffer, 5000 + static_cast<uint64_t>(at)), 0u) << buffer;
  }
}

// After a stop of the process the feed does not burst to catch up: the
// first buffer after it is the new reference, and the next ones follow
// the clock again.
TEST(FeedPacer, AFeedThatFellBehindStartsAgainFromNow) {
  TFeedPacer pacer(kRate);
  uint64_t now = 0;
  for (int buffer = 0; buffer < 20; ++buffer) now += pacer.AfterFeed(kBuffer, now);
  now += 60000;  // a minute stopped
  EXPECT_EQ(pacer.AfterFeed(kBuffer, now), 0u);
  uint64_t waited = 0;
  for (int buffer = 0; buffer < 20; ++buffer) {
    const uint32_t wait = pacer.AfterFeed(kBuffer, now);
    now += wait;
    waited += wait;
  }
  // 21 buffers are 975 ms: all but the lead waited for, not a minute.
  EXPECT_NEAR(static_cast<double>(waited), 21 * kBuffer * 1000.0 / kRate - TFeedPacer::kLeadMilliseconds, 2.0);
}

}  // namespace
}  // namespace qx
