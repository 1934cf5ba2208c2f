#pragma once
// A request to stop, raised by one thread and seen by another: the window's
// thread asks work running on a thread of its own (extracting and decoding
// the sounds) to give up at its next block. A flag may be linked to a
// wider one (the whole process ending, raised from a signal handler): it
// then counts as requested when either is.

#include <atomic>

namespace qx {

class TStopFlag {
 public:
  TStopFlag() = default;
  // also must outlive this flag.
  explicit TStopFlag(const TStopFlag* also) : Also_(also) {}
  TStopFlag(const TStopFlag&) = delete;
  TStopFlag& operator=(const TStopFlag&) = delete;

  // Safe inside a signal handler: the flag is a lock-free atomic.
  void Request() { Requested_.store(true, std::memory_order_seq_cst); }
  bool Requested() const {
    return Requested_.load(std::memory_order_seq_cst) || (Also_ != nullptr && Also_->Requested());
  }
  // Only while no other thread looks (before the work it governs starts).
  // The linked flag is never reset from here.
  void Reset() { Requested_.store(false, std::memory_order_relaxed); }

 private:
  static_assert(std::atomic<bool>::is_always_lock_free);
  std::atomic<bool> Requested_{false};
  const TStopFlag* Also_ = nullptr;
};

}  // namespace qx
