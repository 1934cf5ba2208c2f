#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>
#include <functional>
#include <string>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <jerror.h>

#include "common/uErrors.h"
#include "scene/JpegFixtures.h"
#include "scene/uJpegImage.h"
#include "uImageIO.h"

namespace qx {
namespace {

using test::FindMarker;
using test::ProgressiveWithRepeatedScans;
using test::ScanDataStart;
using test::SetFrameSize;

// The decoder's message number, then its own text, then which image failed.
std::string JpegError(int code, const std::string& text, const std::string& role = "picture") {
  return "JPEG error #" + std::to_string(code) + " in the " + role + ": " + text;
}

// Left half red, right half blue, each half a whole number of 16 x 16 blocks
// so that the colours stay flat through compression.
TBitmap TwoColourPicture(int32_t width, int32_t height) {
  TBitmap bitmap(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.SetPixel(x, y, x < width / 2 ? RGBPixel(220, 20, 30) : RGBPixel(10, 40, 200));
  return bitmap;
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

TEST(JpegImage, LoadingReadsTheSizeAndDrawingDecodesEveryRow) {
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
  const char* Text;  // the decoder's own words
  bool FailsOnLoad;  // else the header is sound and drawing fails
};

TBytes Cut(size_t length) { return TBytes(GoodJpeg().begin(), GoodJpeg().begin() + static_cast<long>(length)); }

const TDamageCase kDamageCases[] = {
    {"no bytes", [] { return TBytes{}; }, JERR_INPUT_EMPTY, "Empty input file", true},
    {"not a JPEG", [] { return TBytes{'h', 'e', 'l', 'l', 'o', '!'}; }, JERR_NO_SOI, "Not a JPEG file: starts with 0x68 0x65", true},
    {"cut inside the header", [] { return Cut(FindMarker(GoodJpeg(), 0xC0) + 4); }, JWRN_JPEG_EOF, "Premature end of JPEG file", true},
    {"sample precision 12",
     [] {
       TBytes bytes = GoodJpeg();
       bytes[FindMarker(bytes, 0xC0) + 4] = 12;
       return bytes;
     },
     JERR_BAD_PRECISION, "Unsupported JPEG data precision 12", true},
    {"width 0",
     [] {
       TBytes bytes = GoodJpeg();
       SetFrameSize(bytes, 0, 16);
       return bytes;
     },
     JERR_EMPTY_IMAGE, "Empty JPEG image (DNL not supported)", true},
    {"cut inside the scan data",
     [] {
       const size_t scan = ScanDataStart(GoodJpeg());
       return Cut(scan + (GoodJpeg().size() - scan) / 2);
     },
     JWRN_JPEG_EOF, "Premature end of JPEG file", false},
    {"end marker inside the scan data",
     [] {
       TBytes bytes = GoodJpeg();
       const size_t scan = ScanDataStart(bytes);
       bytes[scan + 4] = 0xFF;
       bytes[scan + 5] = 0xD9;
       return bytes;
     },
     JWRN_HIT_MARKER, "Corrupt JPEG data: premature end of data segment", false},
};

TEST(JpegImage, DamagedPicturesFailWithTheDecodersMessageCodeAndText) {
  for (const TDamageCase& test : kDamageCases) {
    SCOPED_TRACE(test.Name);
    TJpegImage image("thumbnail");
    image.LoadFromBytes(GoodJpeg());
    TBitmap bitmap(3, 3);
    try {
      image.LoadFromBytes(test.Bytes());
      ASSERT_FALSE(test.FailsOnLoad) << "loading did not fail";
      image.DrawInto(bitmap);
      FAIL() << "drawing did not fail";
    } catch (const EQxError& error) {
      EXPECT_EQ(error.what(), JpegError(test.Code, test.Text, "thumbnail"));
    }
    if (!test.FailsOnLoad) {
      EXPECT_EQ(bitmap.Width(), 0) << "a failed drawing leaves the bitmap empty";
      EXPECT_EQ(bitmap.Height(), 0);
      EXPECT_EQ(bitmap.PixelCount(), 0u);
    }
    if (test.FailsOnLoad) {
      EXPECT_TRUE(image.Empty()) << "a failed load leaves the image empty";
      EXPECT_EQ(image.Width(), 0);
      EXPECT_EQ(image.Height(), 0);
    }
  }
}

TEST(JpegImage, AHeaderBeyondTheBitmapLimitsOrBeyondItsDataFailsTheLoad) {
  struct TCase {
    uint16_t Width, Height;
    std::string Error;
  };
  const std::string bytes = std::to_string(GoodJpeg().size()) + " bytes";
  const TCase cases[] = {
      {20000, 16, "The picture of 20000 x 16 pixels is larger than a scene bitmap may be"},
      {16384, 16384, "The picture of 16384 x 16384 pixels is larger than a scene bitmap may be"},
      {65500, 65500, "The picture of 65500 x 65500 pixels is larger than a scene bitmap may be"},
      {65535, 65535, JpegError(JERR_IMAGE_TOO_BIG, "Maximum supported image dimension is 65500 pixels")},
      // Within the limits, but 1.5 million blocks cannot be coded in a few hundred bytes.
      {16384, 4096, "The picture claims 16384 x 4096 pixels, more than its " + bytes + " of JPEG data can hold"},
      {2048, 1024, "The picture claims 2048 x 1024 pixels, more than its " + bytes + " of JPEG data can hold"},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Error);
    TBytes jpeg = GoodJpeg();
    SetFrameSize(jpeg, test.Width, test.Height);
    TJpegImage image;
    image.LoadFromBytes(GoodJpeg());
    try {
      image.LoadFromBytes(jpeg);
      FAIL() << "no error";
    } catch (const EQxError& error) {
      EXPECT_EQ(error.what(), test.Error);
    }
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(image.Width(), 0);
  }
}

TEST(JpegImage, AProgressivePictureOfTooManyScansIsRefused) {
  // The encoder's own script for a grey picture has 6 scans.
  constexpr int kOwnScans = 6;
  struct TCase {
    int Repeats;
    bool Refused;
  };
  for (TCase test : {TCase{TJpegImage::kMaxScans - kOwnScans, false}, TCase{TJpegImage::kMaxScans - kOwnScans + 1, true},
                     TCase{1000, true}}) {
    SCOPED_TRACE(std::to_string(test.Repeats) + " repeated scans");
    for (const char* role : {"picture", "thumbnail"}) {
      TJpegImage image(role);
      image.LoadFromBytes(ProgressiveWithRepeatedScans(test.Repeats));
      TBitmap bitmap;
      if (!test.Refused) {
        image.DrawInto(bitmap);
        EXPECT_EQ(bitmap.Width(), 64);
        ExpectNear(bitmap.Pixel(10, 10), RGBPixel(90, 90, 90));
        continue;
      }
      try {
        image.DrawInto(bitmap);
        FAIL() << "no error";
      } catch (const EQxError& error) {
        EXPECT_EQ(error.what(), "The " + std::string(role) + " is a progressive JPEG of more than 100 scans");
      }
      EXPECT_TRUE(bitmap.Empty());
    }
  }
}

TEST(JpegImage, ArithmeticCodingIsRefused) {
  TJpegImage image("thumbnail");
  try {
    image.LoadFromBytes(test::ClaimingArithmeticCoding(GoodJpeg()));
    FAIL() << "no error";
  } catch (const EQxError& error) {
    EXPECT_STREQ(error.what(), "The thumbnail is an arithmetic-coded JPEG; scene pictures are Huffman-coded (baseline) JPEG");
  }
  EXPECT_TRUE(image.Empty());
}

// A grey JPEG of any size the format allows (wider than a scene bitmap may
// be), encoded row by row: dark in its left half, light in its right.
TBytes GreyJpeg(JDIMENSION width, JDIMENSION height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(width);
  for (JDIMENSION x = 0; x < width; ++x) row[x] = x < width / 2 ? 40 : 200;
  while (info.next_scanline < height) {
    JSAMPROW rows = row.data();
    jpeg_write_scanlines(&info, &rows, 1);
  }
  jpeg_finish_compress(&info);
  TBytes bytes(out, out + size);
  std::free(out);
  jpeg_destroy_compress(&info);
  return bytes;
}

TEST(JpegImage, APictureTooLargeForABitmapIsDecodedScaledToFit) {
  struct TCase {
    const char* Name;
    JDIMENSION Width, Height;
    int32_t ScaledWidth, ScaledHeight;
  };
  const TCase cases[] = {
      {"one that fits, at its own size", 320, 48, 320, 48},
      {"wider than a side may be, at 7/8", 16400, 24, 14350, 21},
      {"far wider, at 6/8", 20000, 16, 15000, 12},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TBitmap picture = DecodeJpegScaledToFit(GreyJpeg(c.Width, c.Height));
    ASSERT_EQ(picture.Width(), c.ScaledWidth);
    ASSERT_EQ(picture.Height(), c.ScaledHeight);
    ExpectNear(picture.Pixel(4, c.ScaledHeight / 2), RGBPixel(40, 40, 40));
    ExpectNear(picture.Pixel(c.ScaledWidth - 5, c.ScaledHeight / 2), RGBPixel(200, 200, 200));
  }
}

TEST(JpegImage, AScaledDecodeRefusesWhatEveryDecodeRefuses) {
  TBytes cut = GreyJpeg(16400, 24);
  cut.resize(cut.size() / 2);
  EXPECT_THROW(DecodeJpegScaledToFit(cut), EQxError);
  EXPECT_THROW(DecodeJpegScaledToFit(test::ClaimingArithmeticCoding(GoodJpeg())), EQxError);
  try {
    DecodeJpegScaledToFit(test::WithFrameSize(GoodJpeg(), 30000, 30000));
    ADD_FAILURE() << "a header beyond its data was decoded";
  } catch (const EQxError& error) {
    EXPECT_NE(std::string(error.what()).find("more than its"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace qx
