#pragma once
// The ambient sounds of a running saver: each used sound slot plays on its
// own mixer channel, looped from the start or repeated after fixed or
// random whole-second intervals. InitSounds opens the waves once;
// UpdateSounds, once per frame, queues whatever is due.

#include <array>
#include <cstdint>
#include <optional>

#include "sound/uWaveMix.h"
#include "scene/uSceneRecords.h"

namespace qx {

class IClock;
class ITempFiles;
class TProject;

// One slot's scheduling state; all zero (inactive) before InitSounds.
struct TSoundChannel {
  bool Active = false;
  bool Started = false;
  TWaveHandle Wave = 0;
  int64_t StartTick = 0;  // tick (as unsigned 32-bit) at which the current interval began
  int64_t Interval = 0;   // seconds: the random interval of the current wait
};

// What UpdateSounds asks of the window after each play request: let the
// pending messages be handled, and say whether the window still runs (a
// key handled meanwhile may have closed it).
class ISoundMessagePump {
 public:
  virtual ~ISoundMessagePump() = default;
  // Returns false when the window has stopped.
  virtual bool ProcessMessages() = 0;
};

class TSoundScheduler {
 public:
  TSoundScheduler(IClock& clock, ITempFiles& tempFiles);

  // Opens the wave of each used slot whose file exists into memory; the
  // files are left for their owner to delete. mixer may be null (no
  // mixer): every slot then stays inactive. No error escapes.
  void InitSounds(const TProject& project, IWaveMix* mixer);

  // The same for waves prepared elsewhere (off the window's thread):
  // BeginSounds starts every used slot's wait and leaves it inactive; each
  // WaveReady then makes its slot active (wave opened) or leaves it silent
  // for good (nullopt). A slot whose wave is not ready yet is not started:
  // a loop starts at the first update after its wave is ready, an interval
  // sound when its interval, counted from BeginSounds, has passed and its
  // wave is ready.
  void BeginSounds(const TProject& project);
  void WaveReady(const TProject& project, int slot, std::optional<TWaveHandle> wave);

  // Queues each due sound on its slot's channel and lets the pump handle
  // messages after each. Returns false, at once, when the pump reports
  // that the window stopped; true otherwise. An interval sound whose
  // interval is 0 s or less is not queued again while its channel still
  // plays. No error escapes: one ends the update quietly.
  bool UpdateSounds(const TProject& project, IWaveMix* mixer, ISoundMessagePump& pump);

  const TSoundChannel& Channel(int slot) const;

 private:
  void InitSlot(const TProject& project, int slot, IWaveMix* mixer);
  void BeginSlot(int slot);
  // Whether the slot's sound is due now; if so restarts its wait and gives
  // the loop count to play it with.
  bool TakeDue(const TSoundSlot& sound, int slot, uint32_t now, int64_t elapsed, IWaveMix& mixer,
               uint32_t& loopCount);

  IClock& Clock_;
  ITempFiles& TempFiles_;
  std::array<TSoundChannel, kSoundSlotCount> Channels_{};
};

}  // namespace qx
