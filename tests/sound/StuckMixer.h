#pragma once
// A mixer whose every open in the background hangs until its preparation is
// stopped, as reading a very long sound would: for the tests of stopping.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "sound/uWaveMix.h"

namespace qx::test {

class TStuckMixer : public IWaveMix {
 public:
  void SetChannels(uint32_t) override {}
  void SetActivated(bool) override {}
  TWaveHandle OpenWave(const std::string& fileName) override { throw EWaveMixError(fileName + ": not here"); }
  TWaveHandle OpenWaveInBackground(const std::string& fileName, const TStopFlag& stop) override {
    {
      std::lock_guard lock(Lock);
      ++Opens;
    }
    Entered.notify_all();
    while (!stop.Requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    throw EWaveMixError(fileName + ": reading was stopped");
  }
  void Play(int, TWaveHandle, uint32_t, uint32_t) override {}
  bool ChannelPlaying(int) override { return false; }
  void StopChannel(int) override {}

  // Returns once an open has begun.
  void WaitUntilOpening() {
    std::unique_lock lock(Lock);
    Entered.wait(lock, [this] { return Opens > 0; });
  }

  std::mutex Lock;
  std::condition_variable Entered;
  int Opens = 0;  // under Lock
};

}  // namespace qx::test
