#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "scene/uThumbnail.h"

namespace qx {
namespace {

TEST(Thumbnail, IsEightyBySixtyWhateverThePictureSize) {
  for (const auto& [width, height] : {std::pair{1024, 768}, {1920, 1080}, {33, 7}, {1, 1}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    TBitmap picture(width, height);
    picture.Fill(0xAA123456);
    const TBitmap thumbnail = MakeThumbnail(picture);
    ASSERT_EQ(thumbnail.Width(), 80);
    ASSERT_EQ(thumbnail.Height(), 60);
    for (size_t i = 0; i < thumbnail.PixelCount(); ++i) ASSERT_EQ(thumbnail.Data()[i], 0x00123456u) << i;
  }
}

// Each thumbnail pixel is the rounded mean of the pixels it covers.
TEST(Thumbnail, AveragesTheCoveredPixels) {
  TBitmap picture(4, 2);
  const TPixel pixels[] = {RGBPixel(0, 0, 0),   RGBPixel(255, 10, 1), RGBPixel(7, 7, 7), RGBPixel(9, 9, 9),
                           RGBPixel(0, 0, 0),   RGBPixel(255, 10, 2), RGBPixel(7, 7, 7), RGBPixel(9, 9, 9)};
  std::copy(std::begin(pixels), std::end(pixels), picture.Data());
  const TBitmap small = DownscaleByArea(picture, 2, 1);
  EXPECT_EQ(small.Pixel(0, 0), RGBPixel(128, 5, 1));  // 510 / 4 = 127.5 rounds up; 3 / 4 rounds to 1
  EXPECT_EQ(small.Pixel(1, 0), RGBPixel(8, 8, 8));
}

TEST(Thumbnail, EmptyPictureGivesAWhiteThumbnail) {
  const TBitmap thumbnail = MakeThumbnail(TBitmap());
  ASSERT_EQ(thumbnail.Width(), 80);
  EXPECT_EQ(thumbnail.Pixel(40, 30), kWhite);
}

}  // namespace
}  // namespace qx
