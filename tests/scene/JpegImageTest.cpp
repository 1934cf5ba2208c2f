#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "common/uErrors.h"
#include "scene/uJpegImage.h"
#include "uImageIO.h"

namespace qx {
namespace {

std::string JpegError(int code) { return "JPEG error #" + std::to_string(code); }

// Left half red, right half blue, each half a whole number of 16 x 16 blocks
// so that the colours stay flat through compression.
TBitmap TwoColourPicture(int32_t width, int32_t height) {
  TBitmap bitmap(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, x < width / 2 ? RGBPixel(220, 20, 30) : RGBPixel(10, 40, 200));
  return bitmap;
}

// The index of the first marker FF <code>.
size_t FindMarker(const TBytes& bytes, uint8_t code) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == code) return i;
  ADD_FAILURE() << "no marker " << int{code};
  return 0;
}

size_t ScanDataStart(const TBytes& bytes) {
  const size_t sos = FindMarker(bytes, 0xDA);
  return sos + 2 + (size_t{bytes[sos + 2]} << 8 | bytes[sos + 3]);
}

void SetFrameSize(TBytes& bytes, uint16_t width, uint16_t height) {
  const size_t sof = FindMarker(bytes, 0xC0);
  bytes[sof + 5] = static_cast<uint8_t>(height >> 8);
  bytes[sof + 6] = static_cast<uint8_t>(height);
  bytes[sof + 7] = static_cast<uint8_t>(width >> 8);
  bytes[sof + 8] = static_cast<uint8_t>(width);
}

void ExpectNear(TPixel actual, TPixel expected) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    EXPECT_NEAR(a, e, 6) << "channel at bit " << shift << " of " << std::hex << actual;
  }
}

const TBytes& GoodJpeg() {
  static const TBytes bytes = EncodeJpeg(TwoColourPicture(32, 16), 95);
  return bytes;
}

TEST(JpegImage, LoadingReadsTheSizeAndDrawingDecodesStraightIntoTheRows) {
  TJpegImage image;
  image.LoadFromBytes(EncodeJpeg(TwoColourPicture(37, 21), 95));
  EXPECT_FALSE(image.Empty());
  EXPECT_EQ(image.Width(), 37);
  EXPECT_EQ(image.Height(), 21);

  TBitmap bitmap(3, 3);
  image.DrawInto(bitmap);
  ASSERT_EQ(bitmap.Width(), 37);
  ASSERT_EQ(bitmap.Height(), 21);
  // Away from the colour edge, in the first and the last row.
  for (int32_t y : {0, 10, 20}) {
    SCOPED_TRACE(y);
    ExpectNear(bitmap.Pixel(2, y), RGBPixel(220, 20, 30));
    ExpectNear(bitmap.Pixel(35, y), RGBPixel(10, 40, 200));
  }
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) ASSERT_EQ(bitmap.Data()[i] >> 24, 0u) << "pixel " << i;
}

TEST(JpegImage, GreyscalePicturesDecodeToGreyWords) {
  TJpegImage image;
  image.LoadFromBytes(EncodeJpeg(TBitmap(20, 10, RGBPixel(0x80, 0x80, 0x80)), {.Quality = 95, .Grey = true}));
  TBitmap bitmap;
  image.DrawInto(bitmap);
  ASSERT_EQ(bitmap.Width(), 20);
  ASSERT_EQ(bitmap.Height(), 10);
  for (size_t i = 0; i < bitmap.PixelCount(); ++i) {
    const TPixel pixel = bitmap.Data()[i];
    ASSERT_EQ(pixel >> 24, 0u);
    ASSERT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
    ASSERT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
    ASSERT_NEAR(static_cast<int>(pixel & 0xFF), 0x80, 2);
  }
}

TEST(JpegImage, AnEmptyImageDrawsAsAnEmptyBitmap) {
  TJpegImage image;
  EXPECT_TRUE(image.Empty());
  TBitmap bitmap(4, 4);
  image.DrawInto(bitmap);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 0);
}

struct TDamageCase {
  const char* Name;
  std::function<TBytes()> Bytes;
  int Code;
  bool FailsOnLoad;  // else the header is sound and drawing fails
};

TBytes Cut(size_t length) { return TBytes(GoodJpeg().begin(), GoodJpeg().begin() + static_cast<long>(length)); }

const TDamageCase kDamageCases[] = {
    {"no bytes", [] { return TBytes{}; }, JERR_INPUT_EMPTY, true},
    {"not a JPEG", [] { return TBytes{'h', 'e', 'l', 'l', 'o', '!'}; }, JERR_NO_SOI, true},
    {"cut inside the header", [] { return Cut(FindMarker(GoodJpeg(), 0xC0) + 4); }, JWRN_JPEG_EOF, true},
    {"sample precision 12",
     [] {
       TBytes bytes = GoodJpeg();
       bytes[FindMarker(bytes, 0xC0) + 4] = 12;
       return bytes;
     },
     JERR_BAD_PRECISION, true},
    {"width 0",
     [] {
       TBytes bytes = GoodJpeg();
       SetFrameSize(bytes, 0, 16);
       return bytes;
     },
     JERR_EMPTY_IMAGE, true},
    {"cut inside the scan data",
     [] {
       const size_t scan = ScanDataStart(GoodJpeg());
       return Cut(scan + (GoodJpeg().size() - scan) / 2);
     },
     JWRN_JPEG_EOF, false},
    {"end marker inside the scan data",
     [] {
       TBytes bytes = GoodJpeg();
       const size_t scan = ScanDataStart(bytes);
       bytes[scan + 4] = 0xFF;
       bytes[scan + 5] = 0xD9;
       return bytes;
     },
     JWRN_HIT_MARKER, false},
};

TEST(JpegImage, DamagedPicturesFailWithTheDecodersMessageCode) {
  for (const TDamageCase& test : kDamageCases) {
    SCOPED_TRACE(test.Name);
    TJpegImage image;
    image.LoadFromBytes(GoodJpeg());
    try {
      image.LoadFromBytes(test.Bytes());
      ASSERT_FALSE(test.FailsOnLoad) << "loading did not fail";
      TBitmap bitmap;
      image.DrawInto(bitmap);
      FAIL() << "drawing did not fail";
    } catch (const EQxError& error) {
      EXPECT_EQ(error.what(), JpegError(test.Code));
    }
    if (test.FailsOnLoad) {
      EXPECT_TRUE(image.Empty()) << "a failed load leaves the image empty";
      EXPECT_EQ(image.Width(), 0);
      EXPECT_EQ(image.Height(), 0);
    }
  }
}

TEST(JpegImage, APictureBeyondTheBitmapLimitsFailsBeforeDecoding) {
  struct TCase {
    uint16_t Width, Height;
  };
  for (TCase size : {TCase{20000, 16}, TCase{16384, 16384}, TCase{65500, 65500}}) {
    SCOPED_TRACE(std::to_string(size.Width) + " x " + std::to_string(size.Height));
    TBytes bytes = GoodJpeg();
    SetFrameSize(bytes, size.Width, size.Height);
    TJpegImage image;
    image.LoadFromBytes(bytes);
    EXPECT_EQ(image.Width(), size.Width);
    TBitmap bitmap(2, 2);
    try {
      image.DrawInto(bitmap);
      FAIL() << "no error";
    } catch (const EQxError& error) {
      const std::string expected = std::to_string(size.Width) + " x " + std::to_string(size.Height) + " pixels";
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
    EXPECT_EQ(bitmap.Width(), 2) << "the bitmap stays as it was";
  }
}

}  // namespace
}  // namespace qx
