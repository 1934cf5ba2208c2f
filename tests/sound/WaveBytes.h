#pragma once
// Builds RIFF WAVE files byte by byte, so that tests can write exactly the
// header, the chunks and the damage they need.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qx::test {

using TBytes = std::vector<uint8_t>;

inline void PutLe(TBytes& bytes, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A chunk: its four-letter id, the size it declares (by default its true
// size) and its bytes, followed by a pad byte when the size is odd.
inline TBytes Chunk(const std::string& id, const TBytes& body, int64_t declaredSize = -1) {
  TBytes bytes(id.begin(), id.end());
  PutLe(bytes, declaredSize < 0 ? body.size() : static_cast<uint64_t>(declaredSize), 4);
  bytes.insert(bytes.end(), body.begin(), body.end());
  if (body.size() % 2 == 1) bytes.push_back(0);
  return bytes;
}

// The 16 bytes of a plain format chunk.
inline TBytes FormatBody(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  TBytes body;
  const uint32_t blockAlign = channels * (bits / 8u);
  PutLe(body, tag, 2);
  PutLe(body, channels, 2);
  PutLe(body, rate, 4);
  PutLe(body, rate * blockAlign, 4);
  PutLe(body, blockAlign, 2);
  PutLe(body, bits, 2);
  return body;
}

// The 40 bytes of a WAVE_FORMAT_EXTENSIBLE format chunk around subTag.
inline TBytes ExtensibleBody(uint16_t subTag, uint16_t channels, uint32_t rate, uint16_t bits) {
  TBytes body = FormatBody(0xFFFE, channels, rate, bits);
  PutLe(body, 22, 2);        // size of the extension
  PutLe(body, bits, 2);      // valid bits
  PutLe(body, 0, 4);         // channel mask
  PutLe(body, subTag, 2);
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  body.insert(body.end(), tail, tail + 14);
  return body;
}

// "RIFF", size, "WAVE" and the chunks.
inline TBytes RiffWave(const std::vector<TBytes>& chunks) {
  TBytes rest = {'W', 'A', 'V', 'E'};
  for (const TBytes& chunk : chunks) rest.insert(rest.end(), chunk.begin(), chunk.end());
  TBytes bytes = {'R', 'I', 'F', 'F'};
  PutLe(bytes, rest.size(), 4);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

inline TBytes Samples16(const std::vector<int16_t>& samples) {
  TBytes bytes;
  for (int16_t s : samples) PutLe(bytes, static_cast<uint16_t>(s), 2);
  return bytes;
}

inline TBytes SamplesFloat(const std::vector<float>& samples) {
  TBytes bytes;
  for (float s : samples) {
    uint32_t bits;
    std::memcpy(&bits, &s, 4);
    PutLe(bytes, bits, 4);
  }
  return bytes;
}

inline TBytes SamplesDouble(const std::vector<double>& samples) {
  TBytes bytes;
  for (double s : samples) {
    uint64_t bits;
    std::memcpy(&bits, &s, 8);
    PutLe(bytes, bits, 8);
  }
  return bytes;
}

// A whole mono 32-bit float file.
inline TBytes FloatMonoWave(uint32_t rate, const std::vector<float>& samples) {
  return RiffWave({Chunk("fmt ", FormatBody(3, 1, rate, 32)), Chunk("data", SamplesFloat(samples))});
}

}  // namespace qx::test
