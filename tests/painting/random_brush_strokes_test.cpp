#include "painting/random_brush_strokes.h"

#include <gtest/gtest.h>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::PixelAt;
using test::Uniform;

namespace {

class RandomBrushStrokesTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.EffectIndex = 15;
    host.form4.SetSlots({10, 200, 50, 30, 190});
    host.form1.Running = true;
  }
  // A dark oval on white: from the first brush change on, strokes have ink whatever the
  // brush sheet holds.
  void UseOvalBrush() {
    host.form4.customBrush = true;
    Bitmap brush = Uniform(60, 60, clWhite);
    brush.canvas().Brush.Color = RGB(40, 40, 40);
    brush.canvas().Pen.Color = RGB(120, 120, 120);
    brush.canvas().Ellipse(5, 18, 55, 42);
    host.repository.Picture(RepositoryPicture::CustomBrush) = brush;
  }
  void Run(Bitmap& src, Bitmap& dst, int edge = 30) { RandomBrushStrokes(ctx, src, dst, 10, 200, 50, edge, 190); }
};

TEST_F(RandomBrushStrokesTest, QuietRunInThePreviewReturnsAtOnce) {
  host.form4.visible = true;
  host.form1.QuietRun = true;
  Bitmap src = PhotoCrop("coffee.png", 200, 100, 40, 30);
  const Bitmap original = src;
  Bitmap dst = Uniform(7, 5, RGB(1, 2, 3));
  const Bitmap dstBefore = dst;
  RandSeed = 4242;
  Run(src, dst);
  EXPECT_TRUE(src.SamePixels(original));
  EXPECT_TRUE(dst.SamePixels(dstBefore));
  EXPECT_EQ(RandSeed, 4242u);
  EXPECT_TRUE(host.form1.Running);
}

TEST_F(RandomBrushStrokesTest, WhiteSourceEndsAsPlainPaper) {
  // No pixel differs from the paper by the red tolerance, so the position search gives up
  // and only the paper colour remains.
  Bitmap src = Uniform(60, 40, clWhite);
  Bitmap dst;
  Run(src, dst);
  ASSERT_EQ(dst.Width(), 60);
  ASSERT_EQ(dst.Height(), 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(PixelAt(dst, x, y), kPainting7Paper) << x << "," << y;
  EXPECT_FALSE(host.form1.Running);
}

TEST_F(RandomBrushStrokesTest, FrameStripsTakeTheFrameFillColour) {
  host.form4.EffectIndex = 3;
  host.form4.FrameFillColor = RGB(255, 40, 90);
  Bitmap src = Uniform(30, 20, RGB(255, 40, 90));
  Bitmap dst;
  RandomBrushStrokes(ctx, src, dst, 10, 150, 40, 0, 190);
  EXPECT_EQ(PixelAt(dst, 0, 0), RGB(255, 40, 90));
  EXPECT_EQ(PixelAt(dst, 15, 10), RGB(255, 40, 90));
}

struct DarkeningCase {
  int edge;
  TColor inside;  // columns 0..W-2 of rows 0..H-2
};

TEST_F(RandomBrushStrokesTest, FinalDarkeningFollowsTheRemainingDifference) {
  // A yellow source has the paper's red, so no stroke is tried; the flat picture has no
  // hatching. Blue differs by 251: d = 83 for blue, 0 for green and red, D = 27.
  const DarkeningCase cases[] = {
      {0, RGB(255, 255, 251)},
      {30, RGB(253, 253, 249)},   // 27 * 30 / 300 = 2
      {255, RGB(233, 233, 229)},  // 27 * 255 / 300 = 22
  };
  for (const auto& c : cases) {
    Bitmap src = Uniform(24, 16, RGB(255, 255, 0));
    Bitmap dst;
    Run(src, dst, c.edge);
    EXPECT_EQ(PixelAt(dst, 0, 0), c.inside) << "edge " << c.edge;
    EXPECT_EQ(PixelAt(dst, 22, 14), c.inside) << "edge " << c.edge;
    EXPECT_EQ(PixelAt(dst, 23, 5), kPainting7Paper) << "the last column is left alone";
    EXPECT_EQ(PixelAt(dst, 5, 15), kPainting7Paper) << "the last row is left alone";
  }
}

TEST_F(RandomBrushStrokesTest, CancelSkipsTheDarkeningAndKeepsTheBusyFlag) {
  host.form1.QuietRun = true;
  host.form2.CancelRequested = true;
  Bitmap src = Uniform(24, 16, RGB(255, 255, 0));
  Bitmap dst;
  Run(src, dst, 255);
  EXPECT_EQ(PixelAt(dst, 5, 5), kPainting7Paper);
  EXPECT_TRUE(host.form1.Running);
}

TEST_F(RandomBrushStrokesTest, RepeatsWhateverTheGeneratorHeldBefore) {
  UseOvalBrush();
  const Bitmap photo = PhotoCrop("coffee.png", 220, 120, 120, 90);
  Bitmap src1 = photo, src2 = photo, dst1, dst2;
  RandSeed = 1969;
  Run(src1, dst1);
  RandSeed = 31337;
  Run(src2, dst2);
  EXPECT_TRUE(dst1.SamePixels(dst2));
  EXPECT_FALSE(src1.SamePixels(photo));  // the contrast lift works on the given picture
  // The painting follows the photograph: far closer to it than the bare paper is.
  std::int64_t painted = 0, paper = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120 * 3; ++x) {
      const int s = src1.ScanLine(y)[x];
      painted += std::abs(dst1.ScanLine(y)[x] - s);
      paper += std::abs((x % 3 == 0 ? 251 : 255) - s);
    }
  EXPECT_LT(painted * 3, paper);
}

TEST_F(RandomBrushStrokesTest, DoubleSizeStillRepeats) {
  UseOvalBrush();
  host.form4.x2Strokes = true;
  const Bitmap photo = PhotoCrop("astronaut.png", 180, 60, 80, 60);
  Bitmap src1 = photo, src2 = photo, dst1, dst2;
  RandomBrushStrokes(ctx, src1, dst1, 10, 60, 50, 30, 190);
  RandSeed = 2;
  RandomBrushStrokes(ctx, src2, dst2, 10, 60, 50, 30, 190);
  EXPECT_TRUE(dst1.SamePixels(dst2));
}

TEST_F(RandomBrushStrokesTest, TinyPicturesEndWithTheirOwnSize) {
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {5, 2}};
  for (auto [w, h] : sizes) {
    Bitmap src = Uniform(w, h, RGB(30, 200, 90));
    Bitmap dst;
    Run(src, dst);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}

}  // namespace
