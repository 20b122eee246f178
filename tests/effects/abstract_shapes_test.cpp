#include "effects/abstract_shapes.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::SeedAfter;
using test::Uniform;

namespace {

struct Abstract {
  HeadlessHost host;
  // The source as the main window shows it, which scales the shapes.
  explicit Abstract(const Bitmap& src) { host.form1.source = src; }
  Bitmap Run(const Bitmap& src, int size, int layers, int tb5 = 50, int tb3 = 127, int tb4 = 0) {
    host.form4.SetSlots({size, layers, tb5, tb3, tb4});
    Bitmap dst(src.Width(), src.Height());
    AbstractShapes(host.Context(), src, dst, size, layers, tb5, tb3, tb4);
    return dst;
  }
};

}  // namespace

// The seed is size + layers and each shape draws three numbers: a 100 x 100 picture has
// (100 / 40)^2 + 1 = 5 shapes in each of layers + 1 layers.
TEST(AbstractShapes, SeedsFromItsArgumentsAndRepeats) {
  const Bitmap src = PhotoCrop("rocket.jpg", 200, 150, 100, 100);
  Abstract a(src);
  RandSeed = 4242;
  const Bitmap first = a.Run(src, 10, 2);
  EXPECT_EQ(RandSeed, SeedAfter(12, 5 * 3 * 3));
  RandSeed = 99;
  EXPECT_TRUE(first.SamePixels(a.Run(src, 10, 2)));
  EXPECT_FALSE(first.SamePixels(a.Run(src, 11, 2)));
  EXPECT_FALSE(first.SamePixels(a.Run(src, 10, 3)));
}

// Below 40 pixels either way a layer has one shape.
TEST(AbstractShapes, SmallPictureHasOneShapePerLayer) {
  const Bitmap src = Uniform(39, 200, clBlack);
  Abstract a(src);
  a.Run(src, 150, 4);
  EXPECT_EQ(RandSeed, SeedAfter(154, 1 * 3 * 5));
}

// One layer, no tone change: every pixel is the shape colour or the white the layer started
// from. Several layers of one colour c mix k x c + (L - k) x 255 over L.
TEST(AbstractShapes, AverageOfTheLayers) {
  const Bitmap src = Uniform(120, 90, RGB(30, 60, 90));
  Abstract a(src);
  const Bitmap one = a.Run(src, 150, 0);
  int shaped = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const TColor c = one.canvas().Pixel(x, y);
      ASSERT_TRUE(c == RGB(30, 60, 90) || c == clWhite) << x << ", " << y;
      shaped += c != clWhite;
    }
  EXPECT_GT(shaped, 0);

  const Bitmap three = a.Run(src, 150, 2);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      const int red = static_cast<int>(GetRValue(three.canvas().Pixel(x, y)));
      bool mixed = false;
      for (int k = 0; k <= 3; ++k) mixed = mixed || red == (k * 30 + (3 - k) * 255) / 3;
      ASSERT_TRUE(mixed) << x << ", " << y << ": " << red;
    }
}

// Size 0 on a source narrower than 314 pixels leaves the last layer's shapes at size 0:
// with one layer nothing is painted.
TEST(AbstractShapes, SizeZeroOnANarrowSourcePaintsNothing) {
  const Bitmap src = Uniform(120, 90, clBlack);
  Abstract a(src);
  EXPECT_TRUE(a.Run(src, 0, 0).SamePixels(Uniform(120, 90, clWhite)));
}

// A cancel request after the first layer stops the layering; the adjustments still run and
// the picture is complete.
TEST(AbstractShapes, CancelAfterALayerStillAverages) {
  const Bitmap src = Uniform(120, 90, RGB(30, 60, 90));
  Abstract a(src);
  a.host.form1.Running = true;
  a.host.application.cancelAtPoll = 2;  // the poll after the first layer
  const Bitmap dst = a.Run(src, 150, 20);
  EXPECT_EQ(RandSeed, SeedAfter(170, 7 * 3));
  EXPECT_EQ(dst.Width(), 120);
  EXPECT_FALSE(a.host.form1.displayRunning);
  EXPECT_EQ(a.host.form1.progressEnds, 1);
}

// The brightness shift applies to the average; TB4 and TB5 go through contrast and saturation.
TEST(AbstractShapes, BrightnessShiftsTheAverage) {
  const Bitmap src = Uniform(50, 50, RGB(30, 60, 90));
  Abstract a(src);
  const Bitmap plain = a.Run(src, 150, 0);
  const Bitmap darker = a.Run(src, 150, 0, 50, 27);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      const TColor p = plain.canvas().Pixel(x, y), d = darker.canvas().Pixel(x, y);
      ASSERT_EQ(static_cast<int>(GetRValue(d)), std::max(0, static_cast<int>(GetRValue(p)) - 100));
    }
}

TEST(AbstractShapes, TinyPictures) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 7}, std::pair{0, 0}}) {
    const Bitmap src = Uniform(w, h, clBlack);
    Abstract a(src);
    const Bitmap dst = a.Run(src, 150, 3);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}
