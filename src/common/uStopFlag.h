#pragma once
// A request to stop, raised by one thread and seen by another: the window's
// thread asks work running on a thread of its own (extracting and decoding
// the sounds) to give up at its next block.

#include <atomic>

namespace qx {

class TStopFlag {
 public:
  void Request() { Requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const { return Requested_.load(std::memory_order_relaxed); }
  // Only while no other thread looks (before the work it governs starts).
  void Reset() { Requested_.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<bool> Requested_{false};
};

}  // namespace qx
