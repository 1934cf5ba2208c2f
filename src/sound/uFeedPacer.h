#pragma once
// Keeps a sound feed to real time. A sound device asks for its next buffer
// as it plays the last one, so the mixer's feed follows the device's clock.
// Some devices take data as fast as it comes (ALSA's null device, a pipe
// nobody reads): the device's thread would ask again at once and spin a
// whole core. The pacer counts the frames fed since a reference moment
// and, whenever the feed runs more than a lead ahead of the wall clock,
// says how long to wait before handing the device the next buffer. A real
// device never runs that far ahead, so it is never held back; a feed that
// fell behind (the process was stopped, the device stalled) starts a new
// reference instead of catching up in a burst.

#include <cstddef>
#include <cstdint>

namespace qx {

class TFeedPacer {
 public:
  // How far ahead of the wall clock a feed may run: more than any device's
  // own buffer holds.
  static constexpr uint32_t kLeadMilliseconds = 250;

  explicit TFeedPacer(int32_t sampleRate) : SampleRate_(sampleRate > 0 ? sampleRate : 1) {}

  // Forgets the feed so far: the next AfterFeed starts a new reference.
  void Restart() { Started_ = false; }

  // frames were just fed, at nowMilliseconds of a monotonic clock; returns
  // the milliseconds to wait before the next buffer (0 for none).
  uint32_t AfterFeed(size_t frames, uint64_t nowMilliseconds);

 private:
  int32_t SampleRate_;
  bool Started_ = false;
  uint64_t StartMilliseconds_ = 0;
  uint64_t FramesFed_ = 0;
};

}  // namespace qx
