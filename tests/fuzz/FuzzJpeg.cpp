// One JPEG picture as the project file carries it: header, then decoding.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/uErrors.h"
#include "common/uSceneBitmap.h"
#include "scene/uJpegImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qx::TJpegImage image;
  try {
    image.LoadFromBytes(std::vector<uint8_t>(data, data + size));
    qx::TBitmap bitmap;
    image.DrawInto(bitmap);
  } catch (const qx::EQxError&) {
  }
  return 0;
}
