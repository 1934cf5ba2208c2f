#pragma once
// Reading and writing pictures for the scene tool: JPEG and PNG through
// libjpeg-turbo and libpng.

#include <string>

#include "common/uSceneBitmap.h"
#include "uByteWriter.h"

namespace qx {

// Reads a JPEG or PNG file (told apart by its first bytes) into a scene
// bitmap with a high byte of 0. Raises EQxError naming the file on failure.
TBitmap ReadImageFile(const std::string& fileName);

// Writes the bitmap as a 24-bit PNG (the high byte is dropped).
void WritePngFile(const TBitmap& bitmap, const std::string& fileName);

// Baseline JFIF of the bitmap at the given quality (1..100).
TBytes EncodeJpeg(const TBitmap& bitmap, int quality);

}  // namespace qx
