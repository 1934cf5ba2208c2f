#pragma once
// A JPEG picture kept compressed: its header is read when it is loaded,
// the pixels are decoded (by libjpeg-turbo) only when it is drawn.

#include <cstdint>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

class TJpegImage {
 public:
  // Keeps the bytes and reads the header for width and height. A bad
  // header raises EQxError "JPEG error #<n>" with the decoder's message
  // number; the image is then empty.
  void LoadFromBytes(std::vector<uint8_t> bytes);

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  bool Empty() const { return Bytes_.empty(); }

  // Sizes the bitmap to the picture and decodes into it (high byte 0).
  // Bad data raises EQxError "JPEG error #<n>". An empty image gives a 0 x 0 bitmap.
  void DrawInto(TBitmap& bitmap) const;

 private:
  std::vector<uint8_t> Bytes_;
  int32_t Width_ = 0;
  int32_t Height_ = 0;
};

}  // namespace qx
