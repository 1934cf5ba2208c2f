#pragma once
// A JPEG picture kept compressed: its header is read when it is loaded,
// the pixels are decoded (by libjpeg-turbo) only when it is drawn.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/uSceneBitmap.h"

namespace qx {

class TJpegImage {
 public:
  // A progressive picture of more scans than this is refused.
  static constexpr int kMaxScans = 100;

  // The role names the image in error messages ("picture", "thumbnail").
  explicit TJpegImage(std::string role = "picture") : Role_(std::move(role)) {}

  // Keeps the bytes and reads the header for width and height. A bad
  // header raises EQxError "JPEG error #<n> in the <role>: <decoder's text>";
  // so do, each with its own message, a size beyond the scene bitmap's
  // limits, arithmetic coding, and a size that the bytes cannot possibly
  // hold (every 8 x 8 block takes at least one bit). The image is then empty.
  void LoadFromBytes(std::vector<uint8_t> bytes);

  int32_t Width() const { return Width_; }
  int32_t Height() const { return Height_; }
  bool Empty() const { return Bytes_.empty(); }
  // The compressed bytes as loaded.
  const std::vector<uint8_t>& Bytes() const { return Bytes_; }

  // Sizes the bitmap to the picture and decodes into it (high byte 0).
  // Bad data raises EQxError "JPEG error #<n> in the <role>: <text>", more
  // than kMaxScans scans an error of their own; the bitmap is then 0 x 0.
  // An empty image gives a 0 x 0 bitmap.
  void DrawInto(TBitmap& bitmap) const;

 private:
  std::string Role_;
  std::vector<uint8_t> Bytes_;
  int32_t Width_ = 0;
  int32_t Height_ = 0;
};

// A JPEG too large for a scene bitmap, decoded with libjpeg-turbo's own
// scaling at the largest of 8/8, 7/8 ... 1/8 that fits the bitmap's limits,
// so that the decoder never holds the picture at its full size. Raises
// EQxError as LoadFromBytes and DrawInto do, and when even 1/8 is too large.
TBitmap DecodeJpegScaledToFit(const std::vector<uint8_t>& bytes, const std::string& role = "picture");

// True for a JPEG whose first frame header is baseline (SOF0): such a
// picture is stored in a project as it is; any other is encoded anew.
bool IsBaselineJpeg(const std::vector<uint8_t>& bytes);

}  // namespace qx
