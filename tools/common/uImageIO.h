#pragma once
// Reading and writing pictures for the scene tool: JPEG and PNG through
// libjpeg-turbo and libpng (the JPEG encoder lives in uJpegEncoder).

#include <string>

#include "common/uSceneBitmap.h"
#include "scene/uByteWriter.h"
#include "scene/uJpegEncoder.h"

namespace qx {

// The largest picture file the tools read: far more than any picture of the
// largest allowed size needs as PNG or JPEG.
constexpr uint64_t kMaxImageFileBytes = uint64_t{256} * 1024 * 1024;

// Reads a JPEG or PNG file (told apart by its first bytes) into a scene
// bitmap with a high byte of 0. Raises EQxError naming the file on failure;
// a file that is not regular or larger than kMaxImageFileBytes is refused.
TBitmap ReadImageFile(const std::string& fileName);

// The same for a file already in memory; name is used in the messages.
TBitmap ReadImageBytes(const TBytes& bytes, const std::string& name);

// True when the bytes begin with the PNG signature.
bool IsPngData(const TBytes& bytes);

// Writes the bitmap as a 24-bit PNG (the high byte is dropped).
void WritePngFile(const TBitmap& bitmap, const std::string& fileName);

}  // namespace qx
