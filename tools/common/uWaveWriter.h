#pragma once
// Writes RIFF WAVE files of 16-bit PCM.

#include <cstdint>
#include <vector>

#include "scene/uByteWriter.h"

namespace qx {

// A WAVE file of interleaved 16-bit samples; channels 1 or 2.
TBytes EncodeWave16(const std::vector<int16_t>& samples, int32_t rate, int32_t channels);

}  // namespace qx
