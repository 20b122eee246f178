// A JPEG encoded in bands joined by restart markers decodes to the picture encoded at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gfx/thread_pool.h"
#include "imageio/picture_files.h"
#include "../support/test_pictures.h"

namespace limnara {
namespace {

Bitmap Decoded(const std::vector<std::uint8_t>& jpeg) { return DecodeJpeg(jpeg.data(), jpeg.size()); }

int RestartMarkers(const std::vector<std::uint8_t>& jpeg) {
  int count = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7) ++count;
  return count;
}

TEST(JpegBands, DecodeToThePixelsOfThePictureEncodedAtOnce) {
  struct Case {
    int width, height, stripRows, quality;
    PixelFormat format;
    int restarts;  // bands - 1
  };
  // Sizes off the 16-pixel blocks, a band height rounded up to whole blocks, a last band of a
  // single row, more than eight bands (the markers count modulo 8), and four channels.
  const Case cases[] = {
      {301, 203, 48, 95, PixelFormat::pf24bit, 4},  {300, 200, 16, 95, PixelFormat::pf24bit, 12},
      {257, 161, 20, 80, PixelFormat::pf24bit, 5},  {199, 129, 128, 95, PixelFormat::pf24bit, 1},
      {240, 150, 32, 95, PixelFormat::pf32bit, 4},  {17, 33, 16, 60, PixelFormat::pf24bit, 2},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " in bands of " +
                             std::to_string(c.stripRows);
    Bitmap picture = test::PhotoCrop("building.jpg", 40, 30, c.width, c.height);
    picture.SetPixelFormat(c.format);
    const std::vector<std::uint8_t> banded = EncodeJpegInBands(picture, c.quality, c.stripRows);
    EXPECT_EQ(RestartMarkers(banded), c.restarts) << what;
    // Encoded band after band on one thread, the bytes are the same.
    EXPECT_EQ(EncodeJpegInBands(picture, c.quality, c.stripRows, true), banded) << what;
    const Bitmap once = Decoded(EncodeJpeg(picture, c.quality));
    const Bitmap joined = Decoded(banded);
    EXPECT_TRUE(joined.SamePixels(once)) << what;
  }
}

TEST(JpegBands, ChoosingTheBandsByThemselvesKeepsThePixelsWithAnyThreads) {
  const Bitmap picture = test::PhotoCrop("rocket.jpg", 0, 0, 640, 427);
  const Bitmap once = Decoded(EncodeJpeg(picture));
  for (int threads : {1, 8}) {
    SetThreadCount(threads);
    EXPECT_TRUE(Decoded(EncodeJpegInBands(picture)).SamePixels(once)) << threads << " threads";
  }
  SetThreadCount(0);
  // A picture no taller than one band is encoded at once.
  const Bitmap low = test::PhotoCrop("rocket.jpg", 0, 0, 640, 100);
  EXPECT_EQ(EncodeJpegInBands(low, kJpegQuality, 128), EncodeJpeg(low));
}

}  // namespace
}  // namespace limnara
