#include "uWaveWriter.h"

#include <limits>

#include "common/uErrors.h"

namespace qx {

namespace {

TByteWriter& Int16(TByteWriter& writer, int32_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
  return writer.Bytes(bytes, sizeof bytes);
}

}  // namespace

TBytes EncodeWave16(const std::vector<int16_t>& samples, int32_t rate, int32_t channels) {
  if (channels < 1 || channels > 2 || samples.size() % static_cast<size_t>(channels) != 0) {
    throw EQxError("a 16-bit wave needs 1 or 2 channels and whole frames");
  }
  constexpr size_t kHeaderBytes = 36;
  if (samples.size() * 2 > std::numeric_limits<int32_t>::max() - kHeaderBytes) {
    throw EQxError("the sound is too long for a WAVE file");
  }
  const auto dataBytes = static_cast<int32_t>(samples.size() * 2);
  const int32_t blockAlign = 2 * channels;
  TByteWriter writer;
  writer.Text("RIFF").Int32(static_cast<int32_t>(kHeaderBytes) + dataBytes).Text("WAVE");
  writer.Text("fmt ").Int32(16);
  Int16(writer, 1);  // PCM
  Int16(writer, channels);
  writer.Int32(rate).Int32(rate * blockAlign);
  Int16(writer, blockAlign);
  Int16(writer, 16);
  writer.Text("data").Int32(dataBytes);
  for (int16_t sample : samples) Int16(writer, sample);
  return writer.Take();
}

}  // namespace qx
