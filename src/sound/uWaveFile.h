#pragma once
// Reads a RIFF WAVE file into memory in the mixer's output format.
//
// Understood: integer PCM of 8 (unsigned), 16, 24 and 32 bits, IEEE float
// of 32 and 64 bits, each also inside WAVE_FORMAT_EXTENSIBLE; any number of
// channels up to 32 (mixed down to what the output has) and any rate from
// 1,000 to 384,000 Hz (converted by TResampler). Chunks other than "fmt "
// and "data" are skipped, odd chunk sizes are followed by their pad byte, a
// data size that runs past the end of the file is cut to what is there.
// Compressed formats and damaged headers raise EWaveFileError naming the
// file and what is wrong.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/uStopFlag.h"
#include "sound/uAudioOutput.h"
#include "sound/uWaveMix.h"

namespace qx {

class EWaveFileError : public EWaveMixError {
 public:
  using EWaveMixError::EWaveMixError;
};

// Files larger than this are refused before they are read.
constexpr uint64_t kMaxWaveFileBytes = 256ull * 1024 * 1024;
// Sound longer than this is refused before anything is decoded.
constexpr uint64_t kMaxWaveSeconds = 300;
constexpr int32_t kMinWaveRate = 1000;
constexpr int32_t kMaxWaveRate = 384000;
constexpr int32_t kMaxWaveChannels = 32;

// A decoded wave: interleaved 16-bit samples in Format.
struct TWaveData {
  TAudioFormat Format;
  std::vector<int16_t> Samples;
  size_t Frames() const { return Format.Channels > 0 ? Samples.size() / Format.Channels : 0; }
};

// Reads and decodes the file a block at a time, so that no more than a
// block of it is in memory beside the decoded samples; the file is closed
// again when the call returns. A stop request (from another thread) ends
// the decoding at the next block with EWaveFileError.
TWaveData ReadWaveFile(const std::string& fileName, const TAudioFormat& format, const TStopFlag* stop = nullptr);

// Decodes a wave held in memory; name is used in error messages only.
TWaveData DecodeWave(std::span<const uint8_t> bytes, const std::string& name, const TAudioFormat& format);

}  // namespace qx
