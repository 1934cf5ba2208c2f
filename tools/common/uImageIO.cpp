#include "uImageIO.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

#include "common/uErrors.h"
#include "scene/uJpegImage.h"

namespace qx {

namespace {

bool IsPng(const TBytes& bytes) {
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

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
  TBitmap bitmap(static_cast<int32_t>(image.width), static_cast<int32_t>(image.height));
  if (!png_image_finish_read(&image, nullptr, bitmap.Data(), 0, nullptr)) {
    throw EQxError("Cannot read PNG " + fileName + ": " + image.message);
  }
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) bitmap.Data()[i] &= 0x00FFFFFF;
  return bitmap;
}

struct TJpegEncodeError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ExitEncode(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegEncodeError*>(info->err);
  info->err->format_message(info, error->Message);
  std::longjmp(error->Jump, 1);
}

// Plain C data only in this frame: longjmp must not cross C++ destructors.
bool CompressRows(const uint8_t* rgb, int32_t width, int32_t height, const TJpegOptions* options, unsigned char** out,
                  unsigned long* outSize, TJpegEncodeError* error) {
  jpeg_compress_struct info;
  info.err = jpeg_std_error(&error->Manager);
  error->Manager.error_exit = ExitEncode;
  if (setjmp(error->Jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options->Quality, TRUE);
  if (options->Grey) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
  if (options->Progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

TBitmap ReadImageFile(const std::string& fileName) {
  TBytes bytes = ReadFileBytes(fileName);
  if (IsPng(bytes)) return DecodePng(bytes, fileName);
  if (!IsJpeg(bytes)) throw EQxError(fileName + " is neither a JPEG nor a PNG picture");
  TBitmap bitmap;
  try {
    TJpegImage jpeg;
    jpeg.LoadFromBytes(std::move(bytes));
    jpeg.DrawInto(bitmap);
  } catch (const EQxError& error) {
    throw EQxError("Cannot read JPEG " + fileName + ": " + error.what());
  }
  return bitmap;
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

TBytes EncodeJpeg(const TBitmap& bitmap, const TJpegOptions& options) {
  if (bitmap.Empty()) throw EQxError("Cannot encode an empty picture as JPEG");
  std::vector<uint8_t> rgb(bitmap.PixelCount() * 3);
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
    const TPixel pixel = bitmap.Data()[i];
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixel >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixel);
  }
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  TJpegEncodeError error{};
  const bool encoded = CompressRows(rgb.data(), bitmap.Width(), bitmap.Height(), &options, &out, &outSize, &error);
  TBytes bytes;
  if (encoded) bytes.assign(out, out + outSize);
  std::free(out);
  if (!encoded) throw EQxError(std::string("JPEG encoding failed: ") + error.Message);
  return bytes;
}

}  // namespace qx
