#include "scene/uJpegEncoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "common/uErrors.h"

namespace qx {

namespace {

// All libjpeg state of one encoding pass, with the growing output buffer.
// Plain C data only, owned by the C++ caller, so that the frame calling
// setjmp holds nothing a longjmp could clobber or skip the destructor of.
struct TEncodeState {
  jpeg_compress_struct Info;
  jpeg_error_mgr ErrorManager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
  jpeg_destination_mgr Destination;
  unsigned char* Buffer;  // malloc'd; the caller frees it
  size_t Capacity;
  size_t Size;            // bytes of Buffer in use once the pass is done
};

constexpr size_t kFirstOutputCapacity = 64 * 1024;

TEncodeState* StateOf(j_common_ptr info) { return static_cast<TEncodeState*>(info->client_data); }

[[noreturn]] void JumpOnEncodeError(j_common_ptr info) {
  TEncodeState* state = StateOf(info);
  info->err->format_message(info, state->Message);
  std::longjmp(state->Jump, 1);
}

// Gives libjpeg room from `used` on, growing the buffer when it is full.
// A failed allocation is a libjpeg error, so it ends in the setjmp frame.
void OfferRoom(j_compress_ptr info, size_t used) {
  TEncodeState* state = StateOf(reinterpret_cast<j_common_ptr>(info));
  if (used == state->Capacity) {
    const size_t capacity = state->Capacity == 0 ? kFirstOutputCapacity : state->Capacity * 2;
    auto* grown = static_cast<unsigned char*>(std::realloc(state->Buffer, capacity));
    if (!grown) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    state->Buffer = grown;
    state->Capacity = capacity;
  }
  info->dest->next_output_byte = state->Buffer + used;
  info->dest->free_in_buffer = state->Capacity - used;
}

void StartDestination(j_compress_ptr info) { OfferRoom(info, 0); }

boolean GrowDestination(j_compress_ptr info) {
  // libjpeg calls this only when the whole buffer is full.
  OfferRoom(info, StateOf(reinterpret_cast<j_common_ptr>(info))->Capacity);
  return TRUE;
}

void FinishDestination(j_compress_ptr info) {
  TEncodeState* state = StateOf(reinterpret_cast<j_common_ptr>(info));
  state->Size = state->Capacity - info->dest->free_in_buffer;
}

// Returns true when the pass finished; on false, state->Message says why.
bool CompressRows(TEncodeState* state, const uint8_t* rgb, int32_t width, int32_t height,
                  const TJpegOptions* options) {
  if (setjmp(state->Jump)) {
    jpeg_destroy_compress(&state->Info);
    return false;
  }
  state->Info.err = jpeg_std_error(&state->ErrorManager);
  state->ErrorManager.error_exit = JumpOnEncodeError;
  state->Info.client_data = state;  // kept by jpeg_create_compress
  jpeg_create_compress(&state->Info);
  state->Destination.init_destination = StartDestination;
  state->Destination.empty_output_buffer = GrowDestination;
  state->Destination.term_destination = FinishDestination;
  state->Info.dest = &state->Destination;
  state->Info.image_width = static_cast<JDIMENSION>(width);
  state->Info.image_height = static_cast<JDIMENSION>(height);
  state->Info.input_components = 3;
  state->Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&state->Info);
  jpeg_set_quality(&state->Info, options->Quality, TRUE);
  if (options->Grey) jpeg_set_colorspace(&state->Info, JCS_GRAYSCALE);
  if (options->Progressive) jpeg_simple_progression(&state->Info);
  jpeg_start_compress(&state->Info, TRUE);
  while (state->Info.next_scanline < state->Info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<size_t>(state->Info.next_scanline) * width * 3);
    jpeg_write_scanlines(&state->Info, &row, 1);
  }
  jpeg_finish_compress(&state->Info);
  jpeg_destroy_compress(&state->Info);
  return true;
}

}  // namespace

TBytes EncodeJpeg(const TBitmap& bitmap, const TJpegOptions& options) {
  if (bitmap.Empty()) throw EQxError("Cannot encode an empty picture as JPEG");
  std::vector<uint8_t> rgb(bitmap.PixelCount() * 3);
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
    const TPixel pixel = bitmap.Data()[i];
    rgb[i * 3 + 0] = static_cast<uint8_t>(pixel >> 16);
    rgb[i * 3 + 1] = static_cast<uint8_t>(pixel >> 8);
    rgb[i * 3 + 2] = static_cast<uint8_t>(pixel);
  }
  TEncodeState state{};
  const bool encoded = CompressRows(&state, rgb.data(), bitmap.Width(), bitmap.Height(), &options);
  TBytes bytes;
  if (encoded) bytes.assign(state.Buffer, state.Buffer + state.Size);
  std::free(state.Buffer);
  if (!encoded) throw EQxError(std::string("JPEG encoding failed: ") + state.Message);
  return bytes;
}

}  // namespace qx
