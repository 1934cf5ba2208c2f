#include "sound/uFeedPacer.h"

namespace qx {

uint32_t TFeedPacer::AfterFeed(size_t frames, uint64_t nowMilliseconds) {
  if (!Started_ || nowMilliseconds < StartMilliseconds_) {
    Started_ = true;
    StartMilliseconds_ = nowMilliseconds;
    FramesFed_ = 0;
  }
  FramesFed_ += frames;
  const auto fed = static_cast<int64_t>(FramesFed_ * 1000 / static_cast<uint64_t>(SampleRate_));
  const auto elapsed = static_cast<int64_t>(nowMilliseconds - StartMilliseconds_);
  const int64_t ahead = fed - elapsed;
  constexpr auto kLead = static_cast<int64_t>(kLeadMilliseconds);
  if (ahead > kLead) return static_cast<uint32_t>(ahead - kLead);
  if (ahead < -kLead) {
    // Behind: this buffer is the new reference.
    StartMilliseconds_ = nowMilliseconds;
    FramesFed_ = frames;
  }
  return 0;
}

}  // namespace qx
