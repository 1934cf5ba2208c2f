#pragma once
// Preparing a scene's sounds without holding back its first frame. Each
// sound is a file to write first (its entry extracted from the package)
// and a wave to open into the mixer (read, decoded and converted to the
// mix format: for a long sound at a high rate, seconds). A preparer does
// that one request after the other while the window's thread goes on
// drawing frames and handling input; the window's thread takes each
// finished wave when it next looks and stops the preparation at once when
// the saver closes.
//
// TThreadedWavePreparer does the work on a thread of its own; the
// immediate one does it inside Start, for front ends and tests that want
// everything ready before the first frame.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/uStopFlag.h"
#include "sound/uWaveMix.h"

namespace qx {

// One sound to prepare: the slot it plays in and the file it is read from.
struct TWaveRequest {
  int Slot = 0;
  std::string FileName;
};

// A finished request: Opened when the mixer holds its wave now.
struct TPreparedWave {
  int Slot = 0;
  std::string FileName;
  bool Opened = false;
  TWaveHandle Wave = 0;
};

// Writes the request's file (or gives up early when stop is requested) and
// says whether a file of this run is there to be opened. Called on the
// preparer's thread.
using TWaveFileMaker = std::function<bool(const TWaveRequest& request, const TStopFlag& stop)>;

class IWavePreparer {
 public:
  virtual ~IWavePreparer() = default;
  // Starts preparing the requests in their order: makeFile, then the
  // mixer's OpenWaveInBackground. The mixer and whatever makeFile uses must
  // stay until Stop has returned. A preparation still running is stopped
  // first.
  virtual void Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) = 0;
  // The next finished request, in request order; nullopt when none is
  // finished yet. Never waits.
  virtual std::optional<TPreparedWave> TakeReady() = 0;
  // Every request started has been taken (true before any Start and after
  // Stop).
  virtual bool Finished() = 0;
  // Gives up what is still to prepare and returns once nothing runs any
  // more: neither the mixer nor makeFile is used after it. Results not yet
  // taken are dropped. Later calls do nothing.
  virtual void Stop() = 0;
};

// Prepares everything inside Start.
class TImmediateWavePreparer : public IWavePreparer {
 public:
  void Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) override;
  std::optional<TPreparedWave> TakeReady() override;
  bool Finished() override { return Ready_.empty(); }
  void Stop() override { Ready_.clear(); }

 private:
  std::deque<TPreparedWave> Ready_;
};

// Prepares on a thread of its own. The thread is joined by Stop and by the
// destructor.
class TThreadedWavePreparer : public IWavePreparer {
 public:
  TThreadedWavePreparer() = default;
  // shutdown (raised when the whole process ends, from a signal handler)
  // stops the preparation as Stop does, without waiting: no file is begun
  // once it is raised. It must outlive the preparer.
  explicit TThreadedWavePreparer(const TStopFlag* shutdown) : StopFlag_(shutdown) {}
  ~TThreadedWavePreparer() override;
  TThreadedWavePreparer(const TThreadedWavePreparer&) = delete;
  TThreadedWavePreparer& operator=(const TThreadedWavePreparer&) = delete;

  void Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) override;
  std::optional<TPreparedWave> TakeReady() override;
  bool Finished() override;
  void Stop() override;

 private:
  void Run(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile);

  std::thread Worker_;
  TStopFlag StopFlag_;
  std::mutex Lock_;
  std::deque<TPreparedWave> Ready_;  // under Lock_
  size_t Untaken_ = 0;               // requests started and not yet taken; under Lock_
};

// One request's work, shared by both preparers: nullopt when stopped
// before it finished.
std::optional<TPreparedWave> PrepareWave(IWaveMix& mixer, const TWaveRequest& request, const TWaveFileMaker& makeFile,
                                         const TStopFlag& stop);

}  // namespace qx
