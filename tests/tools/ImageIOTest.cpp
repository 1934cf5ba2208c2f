#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <png.h>
#include <sys/stat.h>

#include <filesystem>

#include "common/TestSupport.h"
#include "common/uErrors.h"
#include "uImageIO.h"

namespace qx {
namespace {

using test::TTempDir;

// A picture with detail in both directions and a high byte that must not
// survive the trip through a file.
TBitmap Gradient(int32_t width, int32_t height) {
  TBitmap bitmap(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, 0xAB000000u | RGBPixel(static_cast<uint8_t>(x * 255 / (width - 1)),
                                                   static_cast<uint8_t>(y * 255 / (height - 1)),
                                                   static_cast<uint8_t>((x + y) * 2)));
  return bitmap;
}

std::string ErrorOf(const std::string& fileName) {
  try {
    ReadImageFile(fileName);
  } catch (const EQxError& error) {
    return error.what();
  }
  return "no error";
}

int ChannelDistance(TPixel a, TPixel b) {
  int worst = 0;
  for (int shift = 0; shift < 24; shift += 8)
    worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return worst;
}

TEST(ImageIO, PngRoundTripKeepsEveryColourAndDropsTheHighByte) {
  TTempDir dir;
  const TBitmap original = Gradient(37, 21);
  WritePngFile(original, dir.File("a.png"));
  const TBitmap read = ReadImageFile(dir.File("a.png"));
  ASSERT_EQ(read.Width(), 37);
  ASSERT_EQ(read.Height(), 21);
  for (size_t i = 0; i < read.PixelCount(); ++i) ASSERT_EQ(read.Data()[i], original.Data()[i] & 0x00FFFFFF) << i;
}

// Masks come from image editors in any PNG flavour; exact colours must stay exact.
TEST(ImageIO, PngOfOtherFormatsReadsAsRgbWords) {
  struct TCase {
    const char* Name;
    png_uint_32 Format;
    std::vector<uint8_t> Pixels;  // two pixels
    TPixel First, Second;
  };
  const TCase cases[] = {
      {"gray", PNG_FORMAT_GRAY, {0x00, 0xFF}, 0x00000000, 0x00FFFFFF},
      {"rgba opaque", PNG_FORMAT_RGBA, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF}, 0x000000FF, 0x00FF00FF},
      {"bgr", PNG_FORMAT_BGR, {0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF}, 0x00FFFF00, 0x00FF0000},
  };
  TTempDir dir;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = c.Format;
    ASSERT_TRUE(png_image_write_to_file(&image, dir.File("f.png").c_str(), 0, c.Pixels.data(), 0, nullptr));
    const TBitmap read = ReadImageFile(dir.File("f.png"));
    ASSERT_EQ(read.Width(), 2);
    EXPECT_EQ(read.Pixel(0, 0), c.First);
    EXPECT_EQ(read.Pixel(1, 0), c.Second);
  }
}

TEST(ImageIO, JpegRoundTripIsCloseAndBaseline) {
  TTempDir dir;
  const TBitmap original = Gradient(64, 48);
  for (int quality : {75, 95}) {
    SCOPED_TRACE(quality);
    const TBytes jpeg = EncodeJpeg(original, quality);
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    const uint8_t baselineFrame[] = {0xFF, 0xC0};
    EXPECT_NE(std::search(jpeg.begin(), jpeg.end(), baselineFrame, baselineFrame + 2), jpeg.end());
    WriteFileBytes(dir.File("a.jpg"), jpeg);
    const TBitmap read = ReadImageFile(dir.File("a.jpg"));
    ASSERT_EQ(read.Width(), 64);
    ASSERT_EQ(read.Height(), 48);
    int worst = 0;
    for (size_t i = 0; i < read.PixelCount(); ++i) {
      EXPECT_EQ(read.Data()[i] >> 24, 0u);
      worst = std::max(worst, ChannelDistance(read.Data()[i], original.Data()[i]));
    }
    EXPECT_LE(worst, quality >= 95 ? 12 : 40);
  }
}

TEST(ImageIO, EncodingIsDeterministic) {
  const TBitmap picture = Gradient(50, 30);
  EXPECT_EQ(EncodeJpeg(picture, 90), EncodeJpeg(picture, 90));
}

TEST(ImageIO, BadFilesRaiseErrorsNamingTheFile) {
  TTempDir dir;
  WritePngFile(Gradient(40, 40), dir.File("good.png"));
  const TBytes png = ReadFileBytes(dir.File("good.png"));
  const TBytes jpeg = EncodeJpeg(Gradient(40, 40), 90);
  TBytes badCrc = png;
  badCrc[30] ^= 0x55;  // in the checksum of the IHDR chunk
  struct TCase {
    const char* Name;
    TBytes Bytes;
    const char* Expected;
  };
  const TCase cases[] = {
      {"empty", {}, "neither a JPEG nor a PNG"},
      {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, "neither a JPEG nor a PNG"},
      {"png signature only", TBytes(png.begin(), png.begin() + 8), "PNG"},
      {"png cut in half", TBytes(png.begin(), png.begin() + static_cast<long>(png.size() / 2)), "PNG"},
      {"png with a bad header checksum", badCrc, "PNG"},
      {"jpeg marker only", {0xFF, 0xD8}, "JPEG"},
      {"jpeg cut in half", TBytes(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() / 2)), "JPEG"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = dir.File(std::string(c.Name) + ".img");
    WriteFileBytes(name, c.Bytes);
    const std::string error = ErrorOf(name);
    EXPECT_NE(error.find(name), std::string::npos) << error;
    EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
  }
}

TEST(ImageIO, MissingFilesAndUnwritablePlacesRaise) {
  TTempDir dir;
  const std::string missing = dir.File("missing.png");
  EXPECT_NE(ErrorOf(missing).find(missing), std::string::npos);
  const std::string unwritable = dir.File("no/such/dir/out.png");
  try {
    WritePngFile(Gradient(4, 4), unwritable);
    FAIL() << "no error";
  } catch (const EQxError& error) {
    EXPECT_NE(std::string(error.what()).find(unwritable), std::string::npos) << error.what();
  }
  EXPECT_THROW(EncodeJpeg(TBitmap(), 90), EQxError);
}

// Noise does not compress: at the highest quality its JPEG outgrows the
// encoder's first output buffer several times over. Grey noise, since
// colour noise would be lost to chroma subsampling.
TEST(ImageIO, JpegLargerThanTheFirstOutputBufferIsWhole) {
  TBitmap noise(512, 512);
  uint32_t state = 12345;
  for (size_t i = 0; i < noise.PixelCount(); ++i) {
    state = state * 1664525u + 1013904223u;
    noise.Data()[i] = (state >> 24) * 0x010101u;
  }
  const TBytes jpeg = EncodeJpeg(noise, 100);
  ASSERT_GT(jpeg.size(), 4u * 64 * 1024);
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg.back(), 0xD9);  // the end-of-image marker: nothing was lost
  const TBitmap read = ReadImageBytes(jpeg, "noise.jpg");
  ASSERT_EQ(read.Width(), 512);
  ASSERT_EQ(read.Height(), 512);
  int worst = 0;
  for (size_t i = 0; i < read.PixelCount(); ++i) worst = std::max(worst, ChannelDistance(read.Data()[i], noise.Data()[i]));
  EXPECT_LE(worst, 12);
}

std::string ReadErrorOf(const std::string& fileName, uint64_t maxBytes) {
  try {
    ReadFileBytes(fileName, maxBytes);
  } catch (const EQxError& error) {
    return error.what();
  }
  return "no error";
}

// A device never ends, a FIFO may never deliver anything (opening it alone
// blocks), a directory is no file: all are refused before they are opened.
TEST(ImageIO, OnlyRegularFilesOfAllowedSizeAreRead) {
  TTempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  WriteFileBytes(dir.File("ten"), TBytes(10, 7));
  std::filesystem::create_directory(dir.File("folder"));
  struct TCase {
    std::string File;
    uint64_t MaxBytes;
    std::string Expected;
  };
  const TCase cases[] = {
      {"/dev/zero", kMaxReadFileBytes, "Cannot read /dev/zero: not a regular file"},
      {dir.File("fifo"), kMaxReadFileBytes, "fifo: not a regular file"},
      {dir.File("folder"), kMaxReadFileBytes, "folder: not a regular file (a directory)"},
      {dir.File("ten"), 9, "ten: larger than 9 bytes, the most allowed for it"},
      {dir.File("missing"), kMaxReadFileBytes, "Cannot open " + dir.File("missing")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string error = ReadErrorOf(c.File, c.MaxBytes);
    EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
  }
  EXPECT_EQ(ReadFileBytes(dir.File("ten"), 10), TBytes(10, 7));
  // A picture file is refused beyond its own cap, without being read.
  std::filesystem::resize_file(dir.File("ten"), kMaxImageFileBytes + 1);
  EXPECT_NE(ErrorOf(dir.File("ten")).find("larger than"), std::string::npos) << ErrorOf(dir.File("ten"));
}

}  // namespace
}  // namespace qx
