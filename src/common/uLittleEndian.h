#pragma once
// Little-endian numbers in bytes, as the scene package, the project file
// and WAV files store them, read the same on every host.

#include <cstdint>

namespace qx {

inline uint16_t ReadLittleEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(uint16_t{bytes[0]} | uint16_t{bytes[1]} << 8);
}

inline uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// A 32-bit two's-complement integer.
inline int32_t ReadLittleEndianInt32(const uint8_t* bytes) { return static_cast<int32_t>(ReadLittleEndian32(bytes)); }

// A 24-bit two's-complement integer (a WAV sample), sign-extended.
inline int32_t ReadLittleEndianInt24(const uint8_t* bytes) {
  const uint32_t bits = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
  return static_cast<int32_t>(bits ^ 0x800000u) - 0x800000;
}

}  // namespace qx
