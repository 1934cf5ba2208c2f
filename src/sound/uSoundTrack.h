#pragma once
// A scene's sounds mixed ahead of time into one track, as a running saver
// plays them: the saver's scheduler is asked once per frame, at the frame's
// time on a clock that moves by exactly one frame's length each time, and
// the saver's mixer renders the samples up to the next frame's time. The
// track therefore lines up with a video of the same frames sample for
// sample, however long the mixing itself takes.

#include <array>
#include <cstdint>
#include <optional>

#include "scene/uSceneRecords.h"
#include "sound/uWaveFile.h"
#include "sound/uWaveMix.h"

namespace qx {

class TProject;

struct TSoundTrackOptions {
  int64_t Frames = 0;
  int32_t FrameMilliseconds = 32;
  // The random intervals are drawn from a generator seeded with this; the
  // process-wide generator is left as it was.
  uint32_t Seed = 0;
  TMixConfig Mix = SaverMixConfig;
};

// The longest track mixed: ten minutes.
inline constexpr int64_t kLongestSoundTrackMilliseconds = 600000;

// The decoded sound of each slot (nullopt: the slot stays silent), in the
// mix's format (MixFormatOf(options.Mix)).
using TSlotWaves = std::array<std::optional<TWaveData>, kSoundSlotCount>;

// Mixes frames * frame length of the project's used slots. Raises
// ERangeError for a negative frame count, a frame length outside 1..1000 ms
// or a track longer than kLongestSoundTrackMilliseconds, and EWaveMixError
// for a wave not in the mix's format.
TWaveData MixSoundTrack(const TProject& project, TSlotWaves waves, const TSoundTrackOptions& options);

}  // namespace qx
