#pragma once
// JPEG pictures damaged in the ways that matter to the loader: frame sizes
// that the data cannot back, a frame kind the loader refuses, more scans
// than a picture needs. Built from the tools' encoder, patched by marker.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "common/uSceneBitmap.h"
#include "uImageIO.h"

namespace qx::test {

// The index of the first marker FF <code>.
inline size_t FindMarker(const TBytes& bytes, uint8_t code) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
  ADD_FAILURE() << "no marker " << int{code};
  return 0;
}

inline size_t ScanDataStart(const TBytes& bytes) {
  const size_t sos = FindMarker(bytes, 0xDA);
  return sos + 2 + (size_t{bytes[sos + 2]} << 8 | bytes[sos + 3]);
}

// Rewrites the size in the baseline frame header (start-of-frame C0).
inline void SetFrameSize(TBytes& bytes, uint16_t width, uint16_t height) {
  const size_t sof = FindMarker(bytes, 0xC0);
  bytes[sof + 5] = static_cast<uint8_t>(height >> 8);
  bytes[sof + 6] = static_cast<uint8_t>(height);
  bytes[sof + 7] = static_cast<uint8_t>(width >> 8);
  bytes[sof + 8] = static_cast<uint8_t>(width);
}

inline TBytes WithFrameSize(TBytes bytes, uint16_t width, uint16_t height) {
  SetFrameSize(bytes, width, height);
  return bytes;
}

// The baseline frame relabelled C9: extended sequential, arithmetic-coded.
inline TBytes ClaimingArithmeticCoding(TBytes bytes) {
  bytes[FindMarker(bytes, 0xC0) + 1] = 0xC9;
  return bytes;
}

// A 64 x 64 grey progressive picture whose every coefficient is complete,
// followed by the same spectral scan `count` times: a first-pass scan over
// AC coefficients 1 to 63 at full precision whose every block is an
// end-of-block. The decoder accepts each repetition, and each one costs a
// pass over the whole picture.
inline TBytes ProgressiveWithRepeatedScans(int count) {
  TBytes jpeg = EncodeJpeg(TBitmap(64, 64, RGBPixel(90, 90, 90)), {.Quality = 90, .Progressive = true, .Grey = true});
  const size_t end = jpeg.size() - 2;
  EXPECT_EQ(jpeg[end], 0xFF);
  EXPECT_EQ(jpeg[end + 1], 0xD9);
  // AC table 0 with one symbol, end-of-block (0x00), coded as the single bit 0.
  TBytes extra = {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
  const TBytes scan = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 1, 63, 0x00};
  for (int k = 0; k < count; ++k) {
    extra.insert(extra.end(), scan.begin(), scan.end());
    extra.insert(extra.end(), 8, 0x00);  // 64 blocks, one bit each
  }
  jpeg.insert(jpeg.begin() + static_cast<long>(end), extra.begin(), extra.end());
  return jpeg;
}

}  // namespace qx::test
