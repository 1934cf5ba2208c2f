#include "sound/uWavePreparer.h"

#include <exception>
#include <utility>

namespace qx {

std::optional<TPreparedWave> PrepareWave(IWaveMix& mixer, const TWaveRequest& request, const TWaveFileMaker& makeFile,
                                         const TStopFlag& stop) {
  TPreparedWave prepared{request.Slot, request.FileName, false, 0};
  try {
    if (stop.Requested()) return std::nullopt;
    const bool there = makeFile(request, stop);
    if (stop.Requested()) return std::nullopt;
    if (there) {
      prepared.Wave = mixer.OpenWaveInBackground(request.FileName, stop);
      prepared.Opened = true;
    }
  } catch (const std::exception&) {
    // Not a wave the mixer can play, no memory for it, or stopped: silent.
  }
  if (stop.Requested()) return std::nullopt;
  return prepared;
}

// ---- Immediate ----

void TImmediateWavePreparer::Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) {
  Ready_.clear();
  const TStopFlag never;
  for (const TWaveRequest& request : requests) {
    if (auto prepared = PrepareWave(mixer, request, makeFile, never)) Ready_.push_back(std::move(*prepared));
  }
}

std::optional<TPreparedWave> TImmediateWavePreparer::TakeReady() {
  if (Ready_.empty()) return std::nullopt;
  TPreparedWave next = std::move(Ready_.front());
  Ready_.pop_front();
  return next;
}

// ---- Threaded ----

TThreadedWavePreparer::~TThreadedWavePreparer() { Stop(); }

void TThreadedWavePreparer::Start(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) {
  Stop();
  {
    std::lock_guard lock(Lock_);
    Untaken_ = requests.size();
  }
  StopFlag_.Reset();
  Worker_ = std::thread(&TThreadedWavePreparer::Run, this, std::ref(mixer), std::move(requests), std::move(makeFile));
}

void TThreadedWavePreparer::Run(IWaveMix& mixer, std::vector<TWaveRequest> requests, TWaveFileMaker makeFile) {
  for (const TWaveRequest& request : requests) {
    std::optional<TPreparedWave> prepared = PrepareWave(mixer, request, makeFile, StopFlag_);
    if (!prepared) return;
    std::lock_guard lock(Lock_);
    Ready_.push_back(std::move(*prepared));
  }
}

std::optional<TPreparedWave> TThreadedWavePreparer::TakeReady() {
  std::lock_guard lock(Lock_);
  if (Ready_.empty()) return std::nullopt;
  TPreparedWave next = std::move(Ready_.front());
  Ready_.pop_front();
  --Untaken_;
  return next;
}

bool TThreadedWavePreparer::Finished() {
  std::lock_guard lock(Lock_);
  return Untaken_ == 0;
}

void TThreadedWavePreparer::Stop() {
  StopFlag_.Request();
  if (Worker_.joinable()) Worker_.join();
  std::lock_guard lock(Lock_);
  Ready_.clear();
  Untaken_ = 0;
}

}  // namespace qx
