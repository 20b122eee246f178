/*
 * Pins down, to the exact pixel, how brush pictures are resized and stamped as strokes onto a
 * canvas. The stroke tests set a brush picture and the blending position in the headless host,
 * pass its context to a drawing routine, then read back the box of changed pixels or single
 * colours. With a black, opaque brush and blending 0 a stamp takes the plain stroke colour, so
 * geometry can be checked apart from blending. RandSeed is shared by the whole program, so the
 * tests that depend on the brush draw set it again right before each call.
 */
#include "painting/textured_strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Uniform;

namespace {

// The three colour bytes are equal, so their order in the pixel doesn't matter; the fourth byte is
// the alpha.
Bitmap Brush(int w, int h, std::uint8_t alpha, std::uint8_t grey = 0) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.ScanLine(y) + x * 4;
      p[0] = p[1] = p[2] = grey;
      p[3] = alpha;
    }
  return b;
}

TColor At(const Bitmap& b, int x, int y) { return test::PixelAt(b, x, y); }

// The box of pixels that differ from `background`, or an empty box.
TRect ChangedBox(const Bitmap& b, TColor background) {
  // Starts inside out, so with no changed pixel right stays -1, which the tests below read as
  // "nothing drawn". Right and bottom are inclusive.
  TRect r{b.Width(), b.Height(), -1, -1};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (At(b, x, y) != background) {
        r.left = std::min(r.left, x);
        r.top = std::min(r.top, y);
        r.right = std::max(r.right, x);
        r.bottom = std::max(r.bottom, y);
      }
  return r;
}

class StrokeRendererTest : public test::HeadlessTest<> {
 protected:
  // A reference into the host's repository: assigning to it replaces the picture the custom stroke
  // reads, with no further call.
  Bitmap& custom = host.repository.Picture(RepositoryPicture::Painting4Brush);
  void SetUp() override {
    host.form4.SetSlots({20, 80, 30, 0, 30});  // blending intensity (TB3) 0
    custom = Brush(10, 10, 255);
  }
};

}  // namespace

TEST(ResizeNearest32Test, TakesTheNearestPixelDownwardsAndKeepsAlpha) {
  Bitmap src(4, 2, PixelFormat::pf32bit);
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 2; ++y) {
      std::uint8_t* p = src.ScanLine(y) + x * 4;
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 7;
      // Alpha encodes both coordinates, so a value mixed from neighbours or taken from another
      // pixel than the colours would show.
      p[3] = static_cast<std::uint8_t>(10 * x + y);
    }
  // 4 -> 3 columns: xr = 4/3, so columns 0, 1, 2 read Floor(0), Floor(1.33), Floor(2.67).
  Bitmap dst(3, 4);
  ResizeNearest32(src, dst);
  ASSERT_EQ(dst.Format(), PixelFormat::pf32bit);
  const int expectX[3] = {0, 1, 2};
  // 2 -> 4 rows: the step is 0.5, so the rows read Floor(0), Floor(0.5), Floor(1), Floor(1.5).
  const int expectY[4] = {0, 0, 1, 1};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 3; ++x) {
      const std::uint8_t* p = dst.ScanLine(y) + x * 4;
      EXPECT_EQ(p[0], expectX[x]);
      EXPECT_EQ(p[1], expectY[y]);
      EXPECT_EQ(p[3], 10 * expectX[x] + expectY[y]);
    }
}

// An empty source leaves the target's size as it was, and an empty target stays empty.
TEST(ResizeNearest32Test, EmptyPicturesAreLeftAlone) {
  Bitmap empty, dst(3, 3);
  ResizeNearest32(empty, dst);
  EXPECT_EQ(dst.Width(), 3);
  Bitmap src(2, 2), none;
  ResizeNearest32(src, none);
  EXPECT_TRUE(none.Empty());
}

TEST_F(StrokeRendererTest, OpaqueBrushAtZeroBlendingTakesExactlyTheColour) {
  Bitmap dst = Uniform(20, 20, clWhite);
  // 6 x 4 unturned: box columns 10 - 3 .. 12, rows 10 - 2 .. 11.
  DrawPainting4CustomStroke(ctx, 10, 10, 6, 4, 0, dst, 200, 100, 50);
  EXPECT_EQ(ChangedBox(dst, clWhite), (TRect{7, 8, 12, 11}));
  for (int y = 8; y <= 11; ++y)
    for (int x = 7; x <= 12; ++x) EXPECT_EQ(At(dst, x, y), RGB(200, 100, 50));
}

TEST_F(StrokeRendererTest, QuarterTurnStandsTheLengthUp) {
  Bitmap dst = Uniform(20, 20, clWhite);
  DrawPainting4CustomStroke(ctx, 10, 10, 6, 4, 90, dst, 0, 0, 0);
  // The sides swap: 4 columns from 10 - 2 and 6 rows from 10 - 3.
  EXPECT_EQ(ChangedBox(dst, clWhite), (TRect{8, 7, 11, 12}));
}

TEST_F(StrokeRendererTest, EvenSidesLeanLeftOfTheCentreOddOnesAreCentred) {
  Bitmap dst = Uniform(20, 20, clWhite);
  DrawPainting4CustomStroke(ctx, 10.9, 10.2, 5, 3, 0, dst, 0, 0, 0);  // Floor of the centre
  // Columns 10 - 5 div 2 = 8 to 12, rows 10 - 3 div 2 = 9 to 11. Rounding 10.9 up to 11 would move
  // the columns to 9 to 13.
  EXPECT_EQ(ChangedBox(dst, clWhite), (TRect{8, 9, 12, 11}));
}

TEST_F(StrokeRendererTest, FullBlendingLeavesTheCanvasAlone) {
  // The brush's alpha is scaled by (255 - TB3) div 255, so 255 leaves even an opaque brush with
  // weight 0.
  host.form4.SetPosition(TrackBar::TB3, 255);
  Bitmap dst = Uniform(20, 20, RGB(1, 2, 3));
  const Bitmap before(dst);
  DrawPainting4CustomStroke(ctx, 10, 10, 8, 8, 30, dst, 200, 100, 50);
  EXPECT_TRUE(dst.SamePixels(before));
}

TEST_F(StrokeRendererTest, HalfAlphaAndGreyBrushBlendAndTintByTheFormulas) {
  // Brush grey 51: tint (255 - 51) * C div 255; alpha 128 * (255 - 0) div 255 = 128.
  custom = Brush(4, 4, 128, 51);
  Bitmap dst = Uniform(8, 8, RGB(10, 20, 30));
  DrawPainting4CustomStroke(ctx, 4, 4, 4, 4, 0, dst, 255, 100, 0);
  // Tints 204, 80 and 0, which over (10, 20, 30) give 27382, 12780 and 3810 div 255, that is (107,
  // 50, 14). Each division truncates, so the order of the operations matters.
  const int tr = 204 * 255 / 255, tg = 204 * 100 / 255, tb = 0;
  const TColor expect = RGB((127 * 10 + tr * 128) / 255, (127 * 20 + tg * 128) / 255, (127 * 30 + tb * 128) / 255);
  EXPECT_EQ(At(dst, 4, 4), expect);
  EXPECT_EQ(At(dst, 0, 0), RGB(10, 20, 30));
}

TEST_F(StrokeRendererTest, StrokesAtTheEdgeAreClippedAndOutsideOnesDrawNothing) {
  Bitmap dst = Uniform(10, 10, clWhite);
  DrawPainting4CustomStroke(ctx, 0, 0, 6, 6, 0, dst, 0, 0, 0);
  // Unclipped, the box would run from -3 to 2 on both axes.
  EXPECT_EQ(ChangedBox(dst, clWhite), (TRect{0, 0, 2, 2}));
  Bitmap far = Uniform(10, 10, clWhite);
  DrawPainting4CustomStroke(ctx, -20, 40, 6, 6, 45, far, 0, 0, 0);
  EXPECT_EQ(ChangedBox(far, clWhite).right, -1);
}

TEST_F(StrokeRendererTest, StrokesUnderOnePixelDrawNothingButStillDrawTheirBrush) {
  Bitmap dst = Uniform(10, 10, clWhite);
  for (const auto& [len, wid] : {std::pair{0.5, 4.0}, {4.0, 0.9}, {0.0, 0.0}, {-3.0, 2.0}}) {
    RandSeed = 5;
    // The value is dropped; the call only moves the seed on by the one draw expected of the
    // stroke.
    Random(3);
    const std::uint32_t afterOneDraw = RandSeed;
    RandSeed = 5;
    DrawPainting4Stroke(ctx, 5, 5, len, wid, 0, dst, 0, 0, 0);
    // The brush is drawn before the size is checked, so a stroke too small to show still shifts
    // every later random number. Skipping that draw would change the rest of a seeded painting.
    EXPECT_EQ(RandSeed, afterOneDraw);
    EXPECT_EQ(ChangedBox(dst, clWhite).right, -1) << len << " x " << wid;
  }
}

TEST_F(StrokeRendererTest, BuiltInBrushesTakeOneDrawEachAndFollowIt) {
  // Three distinguishable brushes: the draw alone decides which one is stamped.
  using R = RepositoryPicture;
  host.repository.Picture(R::Painting4Brush1) = Brush(3, 3, 255, 0);
  host.repository.Picture(R::Painting4Brush2) = Brush(3, 3, 255, 100);
  host.repository.Picture(R::Painting4Brush3) = Brush(3, 3, 255, 200);
  for (std::uint32_t seed : {1u, 2u, 3u, 1969u, 77777u}) {
    RandSeed = seed;
    const int choice = Random(3);
    const std::uint32_t after = RandSeed;
    // Rewinds the generator so that the stroke makes the very draw just read into choice.
    RandSeed = seed;
    Bitmap dst = Uniform(6, 6, clWhite);
    DrawPainting4Stroke(ctx, 3, 3, 3, 3, 0, dst, 255, 255, 255);
    EXPECT_EQ(RandSeed, after);
    // White strokes make the tint simply 255 - grey: 255, 155 or 55 for draws 0, 1 and 2.
    const int grey = choice == 0 ? 0 : (choice == 1 ? 100 : 200);
    EXPECT_EQ(At(dst, 3, 3), RGB(255 - grey, 255 - grey, 255 - grey)) << seed;
  }
}

TEST_F(StrokeRendererTest, CustomBrushesOfAnySizeStayInside) {
  // A 24-bit brush counts as opaque; long thin and one-pixel brushes stretch like any other.
  for (const auto& [w, h] : {std::pair{1, 1}, {1, 300}, {700, 2}, {0, 0}}) {
    // Made without a format, hence 24-bit and with no alpha bytes to read.
    custom = Bitmap(w, h);
    custom.Fill(clBlack);
    Bitmap dst = Uniform(30, 30, clWhite);
    DrawPainting4CustomStroke(ctx, 15, 15, 9, 5, 33, dst, 10, 20, 30);
    // The centre pixel must be covered whatever the brush's proportions; the 0 x 0 brush has
    // nothing to stamp and must leave the canvas untouched.
    if (w > 0) EXPECT_EQ(At(dst, 15, 15), RGB(10, 20, 30)) << w << " x " << h;
    else EXPECT_EQ(ChangedBox(dst, clWhite).right, -1);
  }
}
