#pragma once
// What a video of the studio's scene needs of the engine beside its frames:
// the sound track the saver would play over them, and the frame counts
// after which the water loops without a jump.

#include <cstdint>
#include <optional>
#include <vector>

#include "render/uSeamlessLoop.h"
#include "sound/uWaveFile.h"

namespace qx {

class TStudioScene;

// The scene's sounds over frames of 32 ms in the saver's play modes and
// mix format (stereo, 22,050 Hz), the random intervals drawn from the
// seed. A slot whose WAV the engine cannot read stays silent, as in the
// saver.
TWaveData StudioSoundTrack(const TStudioScene& scene, int64_t frames, uint32_t seed);

struct TStudioLoops {
  std::optional<int64_t> Exact;     // the seamless loop, when it is countable
  std::vector<TLoopChoice> Close;   // the closest within the range asked for
};

// The loops of the regions the mask holds, at the speed in percent.
TStudioLoops StudioLoops(const TStudioScene& scene, int32_t speed, int64_t shortest, int64_t longest, size_t count);

}  // namespace qx
