// The region mask decoder on the input read as 32-bit little-endian integers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/uErrors.h"
#include "common/uSceneBitmap.h"
#include "scene/uRegionMask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::TDynIntArray mask(size / sizeof(int32_t));
  for (size_t i = 0; i < mask.size(); ++i) {
    const uint8_t* b = data + i * sizeof(int32_t);
    mask[i] = static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
  }
  qx::TBitmap bitmap;
  try {
    qx::DecodeMask(mask, bitmap);
  } catch (const qx::EQxError&) {
  }
  return 0;
}
