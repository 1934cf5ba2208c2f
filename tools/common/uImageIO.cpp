#include "uImageIO.h"

#include <cstdio>
#include <cstring>
#include <png.h>

#include "common/uErrors.h"
#include "scene/uJpegImage.h"

namespace qx {

namespace {

bool IsJpeg(const TBytes& bytes) { return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8; }

TBitmap DecodePng(const TBytes& bytes, const std::string& fileName) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw EQxError("Cannot read PNG " + fileName + ": " + image.message);
  }
  if (!TBitmap::SizeAllowed(image.width, image.height)) {
    png_image_free(&image);
    throw EQxError("PNG " + fileName + " is too large");
  }
  // BGRA in memory is the scene bitmap's word layout on a little-endian machine.
  image.format = PNG_FORMAT_BGRA;
  TBitmap bitmap;
  try {
    bitmap.SetSizeForOverwrite(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  } catch (...) {
    png_image_free(&image);
    throw;
  }
  if (!png_image_finish_read(&image, nullptr, bitmap.Data(), 0, nullptr)) {
    throw EQxError("Cannot read PNG " + fileName + ": " + image.message);
  }
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) bitmap.Data()[i] &= 0x00FFFFFF;
  return bitmap;
}

}  // namespace

bool IsPngData(const TBytes& bytes) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

TBitmap ReadImageBytes(const TBytes& bytes, const std::string& name) {
  if (IsPngData(bytes)) return DecodePng(bytes, name);
  if (!IsJpeg(bytes)) throw EQxError(name + " is neither a JPEG nor a PNG picture");
  TBitmap bitmap;
  try {
    TJpegImage jpeg;
    jpeg.LoadFromBytes(bytes);
    jpeg.DrawInto(bitmap);
  } catch (const EQxError& error) {
    throw EQxError("Cannot read JPEG " + name + ": " + error.what());
  }
  return bitmap;
}

TBitmap ReadImageFile(const std::string& fileName) {
  return ReadImageBytes(ReadFileBytes(fileName, kMaxImageFileBytes), fileName);
}

void WritePngFile(const TBitmap& bitmap, const std::string& fileName) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(bitmap.Width());
  image.height = static_cast<png_uint_32>(bitmap.Height());
  image.format = PNG_FORMAT_BGR;
  std::vector<uint8_t> bgr(bitmap.PixelCount() * 3);
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
    const TPixel pixel = bitmap.Data()[i];
    bgr[i * 3 + 0] = static_cast<uint8_t>(pixel);
    bgr[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
    bgr[i * 3 + 2] = static_cast<uint8_t>(pixel >> 16);
  }
  if (!png_image_write_to_file(&image, fileName.c_str(), 0, bgr.data(), 0, nullptr)) {
    throw EQxError("Cannot write PNG " + fileName + ": " + image.message);
  }
}

}  // namespace qx
