#include "effects/colour_ink.h"

#include <gtest/gtest.h>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;

namespace {

TColor Grey(int g) { return RGB(g, g, g); }

class ColourInkTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.SetSlots({30, 30, 10, 127, 0});
    host.form1.Running = true;
  }
  Bitmap Run(Bitmap src) {
    Bitmap dst;
    ColourInk(ctx, src, dst);
    return dst;
  }
  // The contrast step pushes away from the stored average: make it the picture's own grey.
  void AverageIs(int g) { host.form1.AverageRed = host.form1.AverageGreen = host.form1.AverageBlue = g; }
};

}  // namespace

// A uniform grey g, one flattening iteration: the core's prepared copy is brightened by 25
// (g + 25 * (255 - g) / 100), flattening keeps it, and the lightening adds 25 to its
// luminance: 100 -> 138 -> L 130 -> 155 -> 165; 0 -> 63 -> L 59 -> 84 -> 89; white stays white.
TEST_F(ColourInkTest, UniformGreyWorkedByHand) {
  host.form4.SetSlots({30, 30, 0, 127, 0});
  const int cases[][2] = {{100, 165}, {0, 89}, {255, 255}};
  for (const auto& c : cases) {
    AverageIs(c[0]);
    const Bitmap dst = Run(Uniform(40, 40, Grey(c[0])));
    EXPECT_EQ(dst.canvas().Pixel(15, 15), Grey(c[1])) << c[0];
    EXPECT_EQ(dst.canvas().Pixel(24, 12), Grey(c[1])) << c[0];
    // The outermost row and column are neither inked nor lightened.
    EXPECT_EQ(dst.canvas().Pixel(20, 0), Grey(c[0])) << c[0];
    EXPECT_EQ(dst.canvas().Pixel(0, 20), Grey(c[0])) << c[0];
  }
}

// A paper tile of level 192 at strength 64 takes 32 off every pass: the core's 138 becomes
// 106, lightened to L 100 + 25 -> 133, and the final pass gives 101. One pass alone would
// leave 133.
TEST_F(ColourInkTest, TextureIsAppliedTwice) {
  host.form4.SetSlots({30, 30, 0, 127, 0});
  host.form4.texture = true;
  host.form4.textureStrength = 0;
  host.form1.image4 = Uniform(256, 256, Grey(192));
  AverageIs(100);
  const Bitmap dst = Run(Uniform(40, 40, Grey(100)));
  EXPECT_EQ(dst.canvas().Pixel(15, 15), Grey(101));
}

// Cancelled before the first flattening iteration, the core leaves its plain copy; the ink and
// lightening still run over it: 100 -> L 94 -> 119 -> 126.
TEST_F(ColourInkTest, CancelledCoreStillGivesAFinishedPicture) {
  AverageIs(100);
  host.application.cancelAtPoll = 1;
  const Bitmap dst = Run(Uniform(40, 40, Grey(100)));
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_EQ(dst.canvas().Pixel(15, 15), Grey(126));
}

TEST_F(ColourInkTest, SeededRunRepeatsByteForByte) {
  const Bitmap src = PhotoCrop(240, 150, 120, 90);
  RandSeed = 4711;
  const Bitmap a = Run(src);
  EXPECT_EQ(RandSeed, 1969u);  // seeded, and no draws
  RandSeed = 17;
  const Bitmap b = Run(src);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
}

// The last flattened column's window reaches one column past the right edge; that column is
// the edge column again, never the start of the next row in memory. Two pictures that differ
// only in their first column (which nothing on the right depends on) agree on the right.
TEST_F(ColourInkTest, RightEdgeNeverSeesTheNextRow) {
  host.form4.SetSlots({30, 30, 0, 127, 0});
  const Bitmap base = PhotoCrop(240, 150, 32, 24);  // 96 bytes a row: no padding between rows
  Bitmap other(base);
  for (int y = 0; y < 24; ++y) other.canvas().SetPixel(0, y, RGB(255 - 10 * y, 7 * y, 0));
  const Bitmap a = Run(base), b = Run(other);
  for (int y = 0; y < 24; ++y)
    for (int x = 14; x < 32; ++x) ASSERT_EQ(a.canvas().Pixel(x, y), b.canvas().Pixel(x, y)) << x << "," << y;
}

TEST_F(ColourInkTest, NoFlatteningStepStillRunsOneAndEndsTheDisplay) {
  host.form4.SetSlots({30, 30, 0, 127, 0});
  Run(PhotoCrop(240, 150, 40, 30));
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(ColourInkTest, TinyPictures) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {4, 4}, {5, 5}, {6, 3}, {3, 6}}) {
    const Bitmap dst = Run(PhotoCrop(240, 150, w, h));
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}
