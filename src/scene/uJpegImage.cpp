#include "scene/uJpegImage.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "common/uErrors.h"

namespace qx {

namespace {

// The decoder's error manager: a fatal error or a corrupt-data warning stores
// the message code and its text and jumps back to the frame that called
// setjmp. A refusal of our own (too many scans) jumps the same way.
struct TJpegErrorManager {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  int MessageCode;
  char MessageText[JMSG_LENGTH_MAX];
  bool TooManyScans;
};

// All libjpeg state of one decoding pass. Plain C data only, owned by the C++
// caller, so that the setjmp frames below hold nothing that a longjmp could
// clobber or skip the destructor of.
struct TDecodeState {
  jpeg_decompress_struct Info;
  TJpegErrorManager Error;
  jpeg_progress_mgr Progress;
};

// What the header tells before any pixel is decoded.
struct THeaderFacts {
  JDIMENSION Width;
  JDIMENSION Height;
  bool Arithmetic;
  // The 8 x 8 blocks of all components together: each one costs at least
  // one bit of coded data (its DC coefficient).
  uint64_t Blocks;
};

TJpegErrorManager* ErrorOf(j_common_ptr info) { return reinterpret_cast<TJpegErrorManager*>(info->err); }

[[noreturn]] void JumpOnError(j_common_ptr info) {
  TJpegErrorManager* error = ErrorOf(info);
  error->MessageCode = info->err->msg_code;
  (*info->err->format_message)(info, error->MessageText);
  std::longjmp(error->Jump, 1);
}

// Level -1 is a corrupt-data warning (a picture cut short, a damaged scan):
// left alone, the decoder would fill the rest with grey and carry on.
void JumpOnWarning(j_common_ptr info, int level) {
  if (level < 0) JumpOnError(info);
}

// Every scan of a progressive picture passes over the whole picture, so a
// small file repeating an empty scan could keep the decoder busy for long.
// Real pictures have about ten scans; libjpeg-turbo's own tools stop at 100.
void StopAfterTooManyScans(j_common_ptr info) {
  const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
  if (decompress->input_scan_number > TJpegImage::kMaxScans) {
    TJpegErrorManager* error = ErrorOf(info);
    error->TooManyScans = true;
    std::longjmp(error->Jump, 1);
  }
}

void PrepareDecoder(TDecodeState* state, const uint8_t* data, size_t size) {
  state->Info.err = jpeg_std_error(&state->Error.Manager);
  state->Error.Manager.error_exit = JumpOnError;
  state->Error.Manager.emit_message = JumpOnWarning;
  state->Error.MessageCode = 0;
  state->Error.MessageText[0] = '\0';
  state->Error.TooManyScans = false;
  jpeg_create_decompress(&state->Info);
  state->Progress.progress_monitor = StopAfterTooManyScans;
  state->Info.progress = &state->Progress;
  jpeg_mem_src(&state->Info, data, static_cast<unsigned long>(size));
}

// Reads the header. Returns false after a decoder error (its code and text
// are then in state->Error).
bool ReadHeader(TDecodeState* state, const uint8_t* data, size_t size, THeaderFacts* facts) {
  if (setjmp(state->Error.Jump)) {
    jpeg_destroy_decompress(&state->Info);
    return false;
  }
  PrepareDecoder(state, data, size);
  jpeg_read_header(&state->Info, TRUE);
  facts->Width = state->Info.image_width;
  facts->Height = state->Info.image_height;
  facts->Arithmetic = state->Info.arith_code != FALSE;
  facts->Blocks = 0;
  for (int c = 0; c < state->Info.num_components; ++c) {
    const jpeg_component_info& component = state->Info.comp_info[c];
    facts->Blocks += uint64_t{component.width_in_blocks} * component.height_in_blocks;
  }
  jpeg_destroy_decompress(&state->Info);
  return true;
}

// The decoder leaves the fourth byte of each word undefined; it is cleared
// as each row is copied from the row buffer into the picture.
void CopyClearingUnusedBytes(const uint32_t* from, uint32_t* to, JDIMENSION count) {
  for (JDIMENSION i = 0; i < count; ++i) to[i] = from[i] & 0x00FFFFFF;
}

// Where the decoder writes each row before it goes to the picture. The
// decoder's SIMD colour conversion writes a row that starts on a 32-byte
// boundary with stores that bypass the cache, so a row cleared where it
// was written would be read back from main memory; a row that starts 4
// bytes past a boundary is written through the cache, and one such buffer
// serves every row while it stays there. Plain memory the caller owns, so
// that no longjmp skips its release.
class TRowBuffer {
 public:
  explicit TRowBuffer(size_t words) : Words_(words + kAlignmentWords + 1) {}
  uint8_t* Row() {
    const auto address = reinterpret_cast<uintptr_t>(Words_.data());
    const uintptr_t aligned = (address + kAlignment - 1) & ~uintptr_t{kAlignment - 1};
    return reinterpret_cast<uint8_t*>(aligned + sizeof(uint32_t));
  }

 private:
  static constexpr size_t kAlignment = 32;
  static constexpr size_t kAlignmentWords = kAlignment / sizeof(uint32_t);
  std::vector<uint32_t> Words_;
};

// Decodes into rows of 32-bit words (blue, green, red, unused byte), each
// row `stride` bytes after the one before, by way of rowBuffer (room for
// one row of the output width). Returns false after an error.
// scaleEighths below 8 has the decoder scale the picture by that many
// eighths as it decodes.
// rows is how many rows pixels holds: a scaled size the decoder works out
// otherwise than the caller stops the decode before a row is written.
bool DecodeRows(TDecodeState* state, const uint8_t* data, size_t size, uint8_t* pixels, size_t stride,
                JDIMENSION rows, uint8_t* rowBuffer, unsigned scaleEighths = 8) {
  if (setjmp(state->Error.Jump)) {
    jpeg_destroy_decompress(&state->Info);
    return false;
  }
  PrepareDecoder(state, data, size);
  jpeg_read_header(&state->Info, TRUE);
  state->Info.out_color_space = JCS_EXT_BGRX;
  state->Info.scale_num = scaleEighths;
  state->Info.scale_denom = 8;
  jpeg_start_decompress(&state->Info);
  if (size_t{state->Info.output_width} * sizeof(uint32_t) > stride || state->Info.output_height > rows) {
    std::snprintf(state->Error.MessageText, sizeof state->Error.MessageText, "the scaled size is not the expected one");
    std::longjmp(state->Error.Jump, 1);
  }
  JSAMPROW row = rowBuffer;
  while (state->Info.output_scanline < state->Info.output_height) {
    uint8_t* target = pixels + static_cast<size_t>(state->Info.output_scanline) * stride;
    jpeg_read_scanlines(&state->Info, &row, 1);
    CopyClearingUnusedBytes(reinterpret_cast<const uint32_t*>(row), reinterpret_cast<uint32_t*>(target),
                            state->Info.output_width);
  }
  jpeg_finish_decompress(&state->Info);
  jpeg_destroy_decompress(&state->Info);
  return true;
}

std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

[[noreturn]] void Raise(const std::string& message) { throw EQxError(message); }

// The decoder's message number and text, and which image failed.
[[noreturn]] void RaiseDecoderError(const TJpegErrorManager& error, const std::string& role) {
  if (error.TooManyScans) {
    Raise("The " + role + " is a progressive JPEG of more than " + std::to_string(TJpegImage::kMaxScans) + " scans");
  }
  Raise("JPEG error #" + std::to_string(error.MessageCode) + " in the " + role + ": " + error.MessageText);
}

// The refusals every decode of the picture makes (apart from its size).
void CheckHeaderFacts(const THeaderFacts& facts, const std::vector<uint8_t>& bytes, const std::string& role) {
  if (facts.Arithmetic) {
    Raise("The " + role + " is an arithmetic-coded JPEG; scene pictures are Huffman-coded (baseline) JPEG");
  }
  if (facts.Blocks > uint64_t{8} * bytes.size()) {
    Raise("The " + role + " claims " + SizeText(facts.Width, facts.Height) + ", more than its " +
          std::to_string(bytes.size()) + " bytes of JPEG data can hold");
  }
}

// The header's facts, with those refusals.
THeaderFacts CheckedHeader(const std::vector<uint8_t>& bytes, const std::string& role) {
  TDecodeState state{};
  THeaderFacts facts{};
  if (!ReadHeader(&state, bytes.data(), bytes.size(), &facts)) RaiseDecoderError(state.Error, role);
  CheckHeaderFacts(facts, bytes, role);
  return facts;
}

// The size libjpeg-turbo gives a side scaled by eighths.
int64_t ScaledSide(JDIMENSION side, unsigned eighths) { return (int64_t{side} * eighths + 7) / 8; }

}  // namespace

void TJpegImage::LoadFromBytes(std::vector<uint8_t> bytes) {
  Bytes_.clear();
  Width_ = 0;
  Height_ = 0;
  TDecodeState state{};
  THeaderFacts facts{};
  if (!ReadHeader(&state, bytes.data(), bytes.size(), &facts)) RaiseDecoderError(state.Error, Role_);
  if (!TBitmap::SizeAllowed(facts.Width, facts.Height)) {
    Raise("The " + Role_ + " of " + SizeText(facts.Width, facts.Height) + " is larger than a scene bitmap may be");
  }
  CheckHeaderFacts(facts, bytes, Role_);
  Bytes_ = std::move(bytes);
  Width_ = static_cast<int32_t>(facts.Width);
  Height_ = static_cast<int32_t>(facts.Height);
}

void TJpegImage::DrawInto(TBitmap& bitmap) const {
  if (Empty()) {
    bitmap.SetSize(0, 0);
    return;
  }
  // The decoder writes every pixel, so the rows are not filled first. After
  // a failure the bitmap is left empty rather than filled: a crafted header
  // must not make a failed decode touch a large bitmap in full.
  bitmap.SetSizeForOverwrite(Width_, Height_);
  TRowBuffer rowBuffer(static_cast<size_t>(Width_));
  TDecodeState state{};
  if (!DecodeRows(&state, Bytes_.data(), Bytes_.size(), reinterpret_cast<uint8_t*>(bitmap.Data()),
                  static_cast<size_t>(Width_) * sizeof(TPixel), static_cast<JDIMENSION>(Height_), rowBuffer.Row())) {
    bitmap.SetSize(0, 0);
    RaiseDecoderError(state.Error, Role_);
  }
}

TBitmap DecodeJpegScaledToFit(const std::vector<uint8_t>& bytes, const std::string& role) {
  const THeaderFacts facts = CheckedHeader(bytes, role);
  unsigned eighths = 8;
  while (eighths > 0 && !TBitmap::SizeAllowed(ScaledSide(facts.Width, eighths), ScaledSide(facts.Height, eighths))) {
    --eighths;
  }
  if (eighths == 0) {
    Raise("The " + role + " of " + SizeText(facts.Width, facts.Height) +
          " is too large even at an eighth of its size for a scene bitmap");
  }
  const auto width = static_cast<int32_t>(ScaledSide(facts.Width, eighths));
  const auto height = static_cast<int32_t>(ScaledSide(facts.Height, eighths));
  TBitmap bitmap;
  bitmap.SetSizeForOverwrite(width, height);
  TRowBuffer rowBuffer(static_cast<size_t>(width));
  TDecodeState state{};
  if (!DecodeRows(&state, bytes.data(), bytes.size(), reinterpret_cast<uint8_t*>(bitmap.Data()),
                  static_cast<size_t>(width) * sizeof(TPixel), static_cast<JDIMENSION>(height), rowBuffer.Row(),
                  eighths)) {
    RaiseDecoderError(state.Error, role);
  }
  return bitmap;
}

bool IsBaselineJpeg(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (bytes[at] != 0xFF) return false;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // Frame headers SOF0..SOF15, leaving out DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker == 0xC0;
    if (marker == 0xDA || marker == 0xD9) return false;  // scan or end before any frame header
    const size_t length = size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

}  // namespace qx
