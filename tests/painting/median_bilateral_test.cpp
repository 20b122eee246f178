#include "painting/median_bilateral.h"

#include <gtest/gtest.h>

#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::PixelAt;
using test::Uniform;

namespace {

void SetPixel(Bitmap& b, int x, int y, TColor c) {
  std::uint8_t* p = b.ScanLine(y) + x * 3;
  p[0] = static_cast<std::uint8_t>(GetBValue(c));
  p[1] = static_cast<std::uint8_t>(GetGValue(c));
  p[2] = static_cast<std::uint8_t>(GetRValue(c));
}

struct BlockCase {
  const char* what;
  int blending;
  TColor a, b, c, d;      // before
  TColor a2, b2, c2, d2;  // after
};

constexpr TColor Grey(int v) { return RGB(v, v, v); }

TEST(MergeSimilarBlocksTest, BlockArithmetic) {
  // The threshold is blending + (R + G + B) div 30 - 25 of the top-left pixel a; a pixel joins
  // when its largest channel difference from a, red counting double, is below it.
  const BlockCase cases[] = {
      {"four equal pixels stay", 100, Grey(77), Grey(77), Grey(77), Grey(77), Grey(77), Grey(77), Grey(77), Grey(77)},
      {"no blending merges nothing", 0, Grey(250), Grey(251), Grey(250), Grey(250), Grey(250), Grey(251), Grey(250),
       Grey(250)},
      {"only d close: a and d merge", 30, Grey(100), Grey(200), Grey(10), Grey(105), Grey(102), Grey(200), Grey(10),
       Grey(102)},
      {"two members, sum 255: half rounds down", 30, Grey(127), Grey(128), Grey(0), Grey(0), Grey(127), Grey(127),
       Grey(0), Grey(0)},
      {"three members, sum 256 gives 85", 30, Grey(86), Grey(85), Grey(85), Grey(250), Grey(85), Grey(85), Grey(85),
       Grey(250)},
      {"three members, sum 257 gives 86", 30, Grey(86), Grey(86), Grey(85), Grey(250), Grey(86), Grey(86), Grey(86),
       Grey(250)},
      {"four members, remainder 3 of 4 rounds up", 30, Grey(100), Grey(101), Grey(101), Grey(101), Grey(101), Grey(101),
       Grey(101), Grey(101)},
      // a = black: threshold 26 - 25 = 1, so only an equal pixel could join.
      {"dark block: threshold 1", 26, Grey(0), Grey(1), RGB(0, 0, 1), Grey(0), Grey(0), Grey(1), RGB(0, 0, 1),
       Grey(0)},
      // a = white: threshold 26 + 25 - 25 = 26; a blue step of 20 joins, a red step of 13 counts 26.
      {"bright block: threshold 26", 26, Grey(255), RGB(255, 255, 235), RGB(242, 255, 255), Grey(0),
       RGB(255, 255, 245), RGB(255, 255, 245), RGB(242, 255, 255), Grey(0)},
      // Threshold 35: a red step of 18 counts 36 and stays out, green and blue steps of 34 join.
      {"red counts double", 50, Grey(100), RGB(118, 100, 100), RGB(100, 134, 100), RGB(100, 100, 134),
       RGB(100, 111, 111), RGB(118, 100, 100), RGB(100, 111, 111), RGB(100, 111, 111)},
  };
  for (const auto& k : cases) {
    Bitmap bmp = Uniform(4, 4, clBlack);
    SetPixel(bmp, 0, 0, k.a);
    SetPixel(bmp, 1, 0, k.b);
    SetPixel(bmp, 0, 1, k.c);
    SetPixel(bmp, 1, 1, k.d);
    MergeSimilarBlocks(bmp, k.blending, 0);
    EXPECT_EQ(PixelAt(bmp, 0, 0), k.a2) << k.what;
    EXPECT_EQ(PixelAt(bmp, 1, 0), k.b2) << k.what;
    EXPECT_EQ(PixelAt(bmp, 0, 1), k.c2) << k.what;
    EXPECT_EQ(PixelAt(bmp, 1, 1), k.d2) << k.what;
  }
}

TEST(MergeSimilarBlocksTest, GridCoverage) {
  // Even grid: blocks start at 0; odd grid: at 1. Block columns and rows stop at W div 2 - 2,
  // so the last column (even width) or two (odd width) and likewise rows never change.
  struct Case {
    int w, h, offset;
    int lastColumn, lastRow;  // the last merged column and row
  };
  const Case cases[] = {{8, 6, 0, 5, 3}, {8, 6, 1, 6, 4}, {9, 7, 0, 5, 3}, {9, 7, 1, 6, 4}};
  for (const auto& c : cases) {
    Bitmap bmp(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) SetPixel(bmp, x, y, Grey(100 + ((x + y) % 2)));
    MergeSimilarBlocks(bmp, 60, c.offset);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool merged = x >= c.offset && x <= c.lastColumn && y >= c.offset && y <= c.lastRow;
        // Every block holds 100, 101, 101, 100: 402 / 4 = 100 remainder 2, which rounds down.
        EXPECT_EQ(PixelAt(bmp, x, y), merged ? Grey(100) : Grey(100 + ((x + y) % 2)))
            << c.w << "x" << c.h << " offset " << c.offset << " at " << x << "," << y;
      }
  }
}

TEST(MergeSimilarBlocksTest, PicturesBelowFourPixelsHaveNoBlock) {
  const std::pair<int, int> sizes[] = {{3, 3}, {3, 10}, {10, 3}, {1, 1}, {2, 2}};
  for (auto [w, h] : sizes) {
    Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(bmp, x, y, Grey(100 + x + 2 * y));
    const Bitmap before = bmp;
    MergeSimilarBlocks(bmp, 255, 0);
    MergeSimilarBlocks(bmp, 255, 1);
    EXPECT_TRUE(bmp.SamePixels(before)) << w << "x" << h;
  }
}

class MedianBilateralTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.EffectIndex = 6;
    host.form4.SetSlots({35, 5, 30, 140, 0});
    // A flat picture of the average colour is left alone by the contrast lift, away from the
    // last rows and columns.
    host.form1.AverageRed = host.form1.AverageGreen = host.form1.AverageBlue = 120;
  }
};

TEST_F(MedianBilateralTest, BrightnessShiftsAllButTheFirstRowAndColumn) {
  host.form4.SetSlots({35, 5, 4, 137, 0});
  Bitmap src = Uniform(30, 30, Grey(120));
  Bitmap dst;
  MedianBilateralPainting(ctx, src, dst, 1, 1);
  ASSERT_EQ(dst.Width(), 30);
  ASSERT_EQ(dst.Height(), 30);
  EXPECT_EQ(PixelAt(dst, 10, 10), Grey(130));
  EXPECT_EQ(PixelAt(dst, 0, 10), Grey(120));
  EXPECT_EQ(PixelAt(dst, 10, 0), Grey(120));
}

TEST_F(MedianBilateralTest, LeavesTheGeneratorSeededWith1969) {
  Bitmap src = Uniform(12, 12, Grey(90));
  Bitmap dst;
  RandSeed = 31;
  MedianBilateralPainting(ctx, src, dst, 1, 1);
  EXPECT_EQ(RandSeed, 1969u);
}

TEST_F(MedianBilateralTest, SinglePassReportsZeroOfZeroAndEndsTheDisplay) {
  host.form4.SetSlots({35, 5, 0, 127, 0});
  host.form1.Running = true;
  ReportProgress(ctx, 0, 100, 1, 2);
  Bitmap src = Uniform(12, 12, Grey(90));
  Bitmap dst;
  MedianBilateralPainting(ctx, src, dst, 2, 2);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(MedianBilateralTest, CancelBeforeTheMergingLeavesWhite) {
  host.form2.CancelRequested = true;
  Bitmap src = Uniform(20, 10, Grey(90));
  Bitmap dst = Uniform(3, 3, clBlack);
  MedianBilateralPainting(ctx, src, dst, 1, 1);
  ASSERT_EQ(dst.Width(), 20);
  ASSERT_EQ(dst.Height(), 10);
  EXPECT_EQ(PixelAt(dst, 7, 7), clWhite);
}

TEST_F(MedianBilateralTest, TinyPicturesGetOnlyTheFinishing) {
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {3, 3}, {1, 5}, {5, 1}};
  for (auto [w, h] : sizes) {
    Bitmap src = Uniform(w, h, Grey(200));
    Bitmap dst;
    MedianBilateralPainting(ctx, src, dst, 1, 1);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}

TEST_F(MedianBilateralTest, FlattensSimilarColoursOnAPhotograph) {
  const Bitmap photo = PhotoCrop("coffee.png", 200, 100, 120, 90);
  // Neighbours of one colour: the merged patches stay flat through the sharpening.
  auto equalNeighbours = [](const Bitmap& b) {
    int equal = 0;
    for (int y = 1; y < b.Height() - 2; ++y)
      for (int x = 1; x < b.Width() - 3; ++x) equal += PixelAt(b, x, y) == PixelAt(b, x + 1, y);
    return equal;
  };
  host.form4.SetSlots({35, 5, 30, 127, 0});
  Bitmap flat = photo, flatDst;
  MedianBilateralPainting(ctx, flat, flatDst, 1, 1);
  host.form4.SetSlots({0, 5, 30, 127, 0});  // nothing merges
  Bitmap plain = photo, plainDst;
  MedianBilateralPainting(ctx, plain, plainDst, 1, 1);
  EXPECT_GT(equalNeighbours(flatDst), 4 * equalNeighbours(plainDst));
}

}  // namespace
