#include "scene/uJpegImage.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "common/uErrors.h"

namespace qx {

namespace {

// The decoder's error manager: a fatal error or a corrupt-data warning stores
// the message code and jumps back to the frame that called setjmp.
struct TJpegErrorManager {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  int MessageCode;
};

// All libjpeg state of one decoding pass. Plain C data only, owned by the C++
// caller, so that the setjmp frames below hold nothing that a longjmp could
// clobber or skip the destructor of.
struct TDecodeState {
  jpeg_decompress_struct Info;
  TJpegErrorManager Error;
};

[[noreturn]] void JumpOnError(j_common_ptr info) {
  auto* error = reinterpret_cast<TJpegErrorManager*>(info->err);
  error->MessageCode = info->err->msg_code;
  std::longjmp(error->Jump, 1);
}

// Level -1 is a corrupt-data warning (a picture cut short, a damaged scan):
// left alone, the decoder would fill the rest with grey and carry on.
void JumpOnWarning(j_common_ptr info, int level) {
  if (level < 0) JumpOnError(info);
}

void PrepareDecoder(TDecodeState* state, const uint8_t* data, size_t size) {
  state->Info.err = jpeg_std_error(&state->Error.Manager);
  state->Error.Manager.error_exit = JumpOnError;
  state->Error.Manager.emit_message = JumpOnWarning;
  state->Error.MessageCode = 0;
  jpeg_create_decompress(&state->Info);
  jpeg_mem_src(&state->Info, data, static_cast<unsigned long>(size));
}

// Reads the picture's size from the header. Returns 0, or the decoder's message code.
int ReadHeader(TDecodeState* state, const uint8_t* data, size_t size, JDIMENSION* width, JDIMENSION* height) {
  if (setjmp(state->Error.Jump)) {
    jpeg_destroy_decompress(&state->Info);
    return state->Error.MessageCode;
  }
  PrepareDecoder(state, data, size);
  jpeg_read_header(&state->Info, TRUE);
  *width = state->Info.image_width;
  *height = state->Info.image_height;
  jpeg_destroy_decompress(&state->Info);
  return 0;
}

// The decoder leaves the fourth byte of each word undefined; it is cleared
// row by row while the row is still in the cache.
void ClearUnusedBytes(uint32_t* words, JDIMENSION count) {
  for (JDIMENSION i = 0; i < count; ++i) words[i] &= 0x00FFFFFF;
}

// Decodes into rows of 32-bit words (blue, green, red, unused byte), each
// row `stride` bytes after the one before. Returns 0, or the message code.
int DecodeRows(TDecodeState* state, const uint8_t* data, size_t size, uint8_t* pixels, size_t stride) {
  if (setjmp(state->Error.Jump)) {
    jpeg_destroy_decompress(&state->Info);
    return state->Error.MessageCode;
  }
  PrepareDecoder(state, data, size);
  jpeg_read_header(&state->Info, TRUE);
  state->Info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&state->Info);
  while (state->Info.output_scanline < state->Info.output_height) {
    JSAMPROW row = pixels + static_cast<size_t>(state->Info.output_scanline) * stride;
    jpeg_read_scanlines(&state->Info, &row, 1);
    ClearUnusedBytes(reinterpret_cast<uint32_t*>(row), state->Info.output_width);
  }
  jpeg_finish_decompress(&state->Info);
  jpeg_destroy_decompress(&state->Info);
  return 0;
}

[[noreturn]] void RaiseJpegError(int messageCode) {
  throw EQxError("JPEG error #" + std::to_string(messageCode));
}

}  // namespace

void TJpegImage::LoadFromBytes(std::vector<uint8_t> bytes) {
  Bytes_.clear();
  Width_ = 0;
  Height_ = 0;
  TDecodeState state{};
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  const int messageCode = ReadHeader(&state, bytes.data(), bytes.size(), &width, &height);
  if (messageCode != 0) RaiseJpegError(messageCode);
  Bytes_ = std::move(bytes);
  Width_ = static_cast<int32_t>(width);
  Height_ = static_cast<int32_t>(height);
}

void TJpegImage::DrawInto(TBitmap& bitmap) const {
  if (Empty()) {
    bitmap.SetSize(0, 0);
    return;
  }
  if (!TBitmap::SizeAllowed(Width_, Height_)) {
    throw EQxError("JPEG picture of " + std::to_string(Width_) + " x " + std::to_string(Height_) +
                   " pixels is too large (at most " + std::to_string(TBitmap::kMaxSide) + " pixels a side and " +
                   std::to_string(TBitmap::kMaxPixels) + " pixels in all)");
  }
  // The decoder writes every pixel; after a failure the bitmap is made white.
  bitmap.SetSizeForOverwrite(Width_, Height_);
  TDecodeState state{};
  const int messageCode = DecodeRows(&state, Bytes_.data(), Bytes_.size(), reinterpret_cast<uint8_t*>(bitmap.Data()),
                                     static_cast<size_t>(Width_) * sizeof(TPixel));
  if (messageCode != 0) {
    bitmap.Fill(kWhite);
    RaiseJpegError(messageCode);
  }
}

}  // namespace qx
