#pragma once
// Rounding and trigonometry shared by rendering, fitting and sound scheduling.

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace qx {

// Nearest integer, halves to the even neighbour (the default IEEE rounding
// mode, which nothing in the program changes). Values beyond the range of
// the result saturate instead of being undefined; NaN gives 0.
//
// llrint rounds in that mode and converts in one step. Rounding with
// nearbyint and then converting gives the same integer, but a 32-bit x87
// build pays for it twice: nearbyint saves and restores the floating-point
// environment, and the conversion switches the rounding mode to truncation
// and back. Every double at or beyond 2^63 in magnitude is an integer
// already, so the range is tested on the value itself.
inline int64_t RoundToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
  if (value <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return std::llrint(value);
}

inline int32_t RoundToInt32(double value) {
  const int64_t rounded = RoundToInt64(value);
  if (rounded > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (rounded < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

// Cosine of an angle given in degrees, in double precision.
inline double CosDeg(double degrees) { return std::cos(degrees * std::numbers::pi / 180.0); }

}  // namespace qx
