#include "effects/sobel_sketches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::AllWhite;
using test::DrawsBetween;
using test::PhotoCrop;
using test::UniformGrey;

namespace {

// Columns 0..2 black, the rest white.
Bitmap VerticalEdge(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 3; ++x) b.canvas().SetPixel(x, y, clBlack);
  return b;
}

int Grey(const Bitmap& b, int x, int y) {
  const std::uint8_t* p = b.ScanLine(y) + 3 * x;
  EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "(" << x << ", " << y << ") is not grey";
  return p[0];
}

struct SobelTest : test::HeadlessTest<> {
};

}  // namespace

TEST(EdgeAngleTableTest, ConstantsAsTheSketchesUseThem) {
  const EdgeAngles& t = EdgeAngleTable();
  EXPECT_EQ(t(0, 0), 3.14159);
  EXPECT_EQ(t(0, -200), 3.14159);
  EXPECT_EQ(t(-255, 0), 1.5707);
  EXPECT_EQ(t(255, 0), 1.5707);
  EXPECT_EQ(t(1, 1), std::atan(1.0) + 1.5707);
  EXPECT_EQ(t(3, -4), std::atan(-4.0 / 3.0) + 1.5707);
  EXPECT_EQ(t(-255, 255), std::atan(-1.0) + 1.5707);
}

TEST(SketchStrokeTest, AVerticalStrokeDarkensItsCentreFourTimes) {
  // 1.5707 is a little short of pi / 2: Floor(i sin a) is i - 1 for the first steps, so steps
  // 0 and 1 both land on the centre.
  Bitmap b = UniformGrey(11, 11, 255);
  StrokeTarget target(b);
  DrawSketchStroke(target, 5, 5, std::cos(1.5707), std::sin(1.5707), 3, 10);
  EXPECT_EQ(Grey(b, 5, 5), 255 - 10 - 10 - 9 - 9);
  EXPECT_EQ(Grey(b, 5, 4), 255 - 8);
  EXPECT_EQ(Grey(b, 5, 6), 255 - 8);
  EXPECT_EQ(Grey(b, 5, 3), 255 - 7);
  EXPECT_EQ(Grey(b, 5, 7), 255 - 7);
  EXPECT_EQ(Grey(b, 5, 2), 255);
  EXPECT_EQ(Grey(b, 4, 5), 255);
}

TEST(SketchStrokeTest, LastRowAndColumnNeverTakeStrokesAndDarkeningStopsAtBlack) {
  Bitmap b = UniformGrey(4, 4, 30);
  StrokeTarget target(b);
  // Horizontal (a = 0): steps reach x - 2 .. x + 2 on row 3, the last row.
  DrawSketchStroke(target, 2, 3, 1.0, 0.0, 2, 50);
  DrawSketchStroke(target, 2, 1, 1.0, 0.0, 2, 50);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Grey(b, x, 3), 30);
  EXPECT_EQ(Grey(b, 0, 1), 0);
  EXPECT_EQ(Grey(b, 2, 1), 0);
  EXPECT_EQ(Grey(b, 3, 1), 30);
}

TEST_F(SobelTest, HatchingOfAVerticalEdgeByHand) {
  // The edge pixels are columns 2 and 3 (gx4 = -255, gy4 = 0, magnitude 127) of rows 1..3; the
  // strokes run vertically. Columns given top to bottom.
  struct Case {
    int threshold, intensity, length;
    std::vector<int> column;
  };
  const Case cases[] = {
      // N = 31 * 4 / 50 = 2, S0 = 63 * 4 / 50 = 5: the centre loses 5 + 5 + 4 + 4, its two
      // vertical neighbours 3.
      {4, 150, 4, {252, 234, 231, 234, 255}},
      // Intensity 180 adds (150 - 180) / 4 = -7 to S0: 12.
      {4, 180, 4, {245, 199, 189, 199, 255}},
      // Length 0: one point darkened twice by 7.
      {4, 180, 0, {255, 241, 241, 241, 255}},
      // Below the threshold nothing is drawn.
      {128, 150, 50, {255, 255, 255, 255, 255}},
  };
  const Bitmap src = VerticalEdge(7, 5);
  for (const Case& c : cases) {
    Bitmap dst;
    DrawSobelHatching(ctx, src, dst, c.threshold, c.intensity, c.length);
    ASSERT_EQ(dst.Width(), 7);
    ASSERT_EQ(dst.Height(), 5);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const int expected = x == 2 || x == 3 ? c.column[y] : 255;
        EXPECT_EQ(Grey(dst, x, y), expected) << "case length " << c.length << " at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST_F(SobelTest, DiagonalEdgesAndUniformPicturesGetNoHatching) {
  // Along a diagonal edge |gx4| = |gy4|.
  Bitmap diagonal(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
      if (x + y < 11) diagonal.canvas().SetPixel(x, y, clBlack);
  Bitmap dst;
  DrawSobelHatching(ctx, diagonal, dst, 0, 200, 100);
  EXPECT_TRUE(AllWhite(dst));
  DrawSobelHatching(ctx, UniformGrey(9, 9, 77), dst, 0, 200, 100);
  EXPECT_TRUE(AllWhite(dst));
}

TEST_F(SobelTest, ShadingOfADarkGreyByHand) {
  // L = 64, TB3 = 127: v = 127, N = 3, S0 = 10, direction 8 + r radians. Only the centre of a
  // 3 x 3 picture is flat-and-inside; it is darkened only by step 0. Step 1 reaches (0, 1) for
  // r = 0 or 1 (8 and 9 radians) and (0, 0) for r = 2 (10 radians), by 9; everything else
  // lands on the last row or column or outside.
  host.form4.SetSlots({7, 127, 30, 127, 0});
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    RandSeed = seed;
    const int r = Random(3);
    RandSeed = seed;
    Bitmap dst;
    SobelSketch(ctx, UniformGrey(3, 3, 64), dst);
    EXPECT_EQ(DrawsBetween(seed, RandSeed), 1);
    EXPECT_EQ(Grey(dst, 1, 1), 235);
    EXPECT_EQ(Grey(dst, 1, 0), 255);
    EXPECT_EQ(Grey(dst, 0, 1), r == 2 ? 255 : 246) << "r " << r;
    EXPECT_EQ(Grey(dst, 0, 0), r == 2 ? 246 : 255) << "r " << r;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Grey(dst, 2, i), 255);
      EXPECT_EQ(Grey(dst, i, 2), 255);
    }
  }
}

TEST_F(SobelTest, EveryFlatPixelDrawsOnceEvenWithoutShading) {
  // L = 128 and TB3 = 127 give v = -1, so 0: nothing is drawn, yet each of the 4 x 3 inner
  // pixels takes its draw.
  host.form4.SetSlots({7, 127, 30, 127, 0});
  RandSeed = 99;
  Bitmap dst;
  SobelSketch(ctx, UniformGrey(6, 5, 128), dst);
  EXPECT_EQ(DrawsBetween(99, RandSeed), 12);
  EXPECT_TRUE(AllWhite(dst));
}

TEST_F(SobelTest, ColourSketchSkipsPixelsEarlierStrokesMadeBlack) {
  // Black shading strokes (v = 382, 23 pixels long) soon leave pixels black; those draw
  // nothing, where the black-and-white sketch draws once for every inner pixel.
  host.form4.SetSlots({7, 127, 30, 0, 0});
  Bitmap dst;
  RandSeed = 5;
  SobelSketch(ctx, UniformGrey(12, 12, 0), dst);
  EXPECT_EQ(DrawsBetween(5, RandSeed), 100);
  RandSeed = 5;
  ColourSobelSketch(ctx, UniformGrey(12, 12, 0), dst);
  const int draws = DrawsBetween(5, RandSeed);
  EXPECT_GT(draws, 0);
  EXPECT_LT(draws, 100);
}

TEST_F(SobelTest, ColourBlendOfWhitePaperOverGrey) {
  // No strokes (v = 0), so d = 255 over s = 128; the blend divides by 256 while its weights
  // add up to 255. The border keeps the drawn white.
  struct Case {
    int tb4, inner;
  };
  const Case cases[] = {{0, 254}, {255, 126}, {128, 190}};
  for (const Case& c : cases) {
    host.form4.SetSlots({10, 200, 20, 127, c.tb4});
    RandSeed = 7;
    Bitmap dst;
    ColourSobelSketch(ctx, UniformGrey(5, 4, 128), dst);
    EXPECT_EQ(DrawsBetween(7, RandSeed), 6);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) {
        const bool border = x == 0 || y == 0 || x == 4 || y == 3;
        EXPECT_EQ(Grey(dst, x, y), border ? 255 : c.inner) << "TB4 " << c.tb4 << " (" << x << ", " << y << ")";
      }
  }
}

TEST_F(SobelTest, TinyPicturesStayWhiteAndDrawNothing) {
  host.form4.SetSlots({0, 255, 100, 0, 255});
  const int sizes[][2] = {{1, 1}, {2, 2}, {2, 6}, {6, 2}, {1, 7}, {7, 1}, {0, 0}};
  for (const auto& s : sizes) {
    const Bitmap src = UniformGrey(s[0], s[1], 0);
    Bitmap a, b, c;
    RandSeed = 11;
    DrawSobelHatching(ctx, src, a, 0, 255, 100);
    SobelSketch(ctx, src, b);
    ColourSobelSketch(ctx, src, c);
    EXPECT_EQ(RandSeed, 11u);
    for (const Bitmap* d : {&a, &b, &c}) {
      EXPECT_EQ(d->Width(), s[0]);
      EXPECT_EQ(d->Height(), s[1]);
      EXPECT_TRUE(AllWhite(*d)) << s[0] << " x " << s[1];
    }
  }
}

TEST_F(SobelTest, TheSketchesFinishLikeTheCommonStep) {
  const Bitmap src = PhotoCrop(250, 120, 60, 45);
  for (int effect : {1, 2}) {
    auto sketch = effect == 1 ? SobelSketch : ColourSobelSketch;
    host.form4.SetSlots(effect == 1 ? std::array<int, 5>{7, 127, 30, 127, 0} : std::array<int, 5>{10, 200, 20, 50, 50});
    host.form4.softenEdges = host.form4.texture = false;
    RandSeed = 1234;
    Bitmap plain;
    sketch(ctx, src, plain);
    host.form4.softenEdges = host.form4.texture = true;
    host.form4.textureStrength = 2;
    RandSeed = 1234;
    Bitmap finished;
    sketch(ctx, src, finished);
    ApplyFinishing(ctx, plain, plain);
    EXPECT_TRUE(finished.SamePixels(plain)) << "effect " << effect;
  }
}

TEST_F(SobelTest, SameSeedSameSketchOtherSeedOtherSketch) {
  const Bitmap src = PhotoCrop(200, 100, 80, 60);
  host.form4.SetSlots({7, 127, 30, 127, 0});
  Bitmap a, b, c;
  RandSeed = 42;
  SobelSketch(ctx, src, a);
  RandSeed = 42;
  SobelSketch(ctx, src, b);
  RandSeed = 43;
  SobelSketch(ctx, src, c);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_FALSE(a.SamePixels(c));
}

TEST_F(SobelTest, ACancelledFullRunStopsAtItsPollWithoutFinishing) {
  const Bitmap src = PhotoCrop(200, 100, 60, 100);
  host.form4.SetSlots({7, 127, 30, 127, 0});
  host.form4.texture = true;
  host.form1.Running = true;
  host.application.cancelAtPoll = 1;
  Bitmap dst;
  SobelSketch(ctx, src, dst);
  EXPECT_EQ(host.application.polls, 1);
  EXPECT_GE(host.form1.resultRefreshes, 1);
  // The first poll comes after row 20; no stroke of those rows reaches 40 rows further down,
  // and the texture pass did not run.
  Bitmap rest(60, 40);
  rest.canvas().BitBlt(0, 0, 60, 40, dst, 0, 60);
  EXPECT_TRUE(AllWhite(rest));
  EXPECT_FALSE(AllWhite(dst));
}

TEST_F(SobelTest, HatchingReportsTheFirstOfTwoPasses) {
  host.form1.Running = true;
  Bitmap dst;
  DrawSobelHatching(ctx, PhotoCrop(200, 100, 40, 250), dst, 4, 180, 20);
  ASSERT_FALSE(host.form1.progressPositions.empty());
  EXPECT_LE(host.form1.progressPositions.back(), 50);
  EXPECT_TRUE(host.form1.displayRunning);
  EXPECT_EQ(host.application.polls, 12);  // rows 20, 40, ..., 240
}

// The strokes of many bands of rows cross into their neighbours; with one thread or eight the
// hatching is the same, and a cancel at the first poll (after row 20) keeps only the strokes
// of rows 1 to 20, which reach no further than 26 rows down, without the finishing.
TEST_F(SobelTest, HatchingIsTheSameOnAnyThreadsAndACancelKeepsTheRowsBeforeIt) {
  const Bitmap src = PhotoCrop(100, 50, 400, 300);
  host.form1.Running = true;
  host.form4.texture = true;
  Bitmap full[2], cancelled[2];
  const int threads[2] = {1, 8};
  for (int t = 0; t < 2; ++t) {
    SetThreadCount(threads[t]);
    host.application.cancelAtPoll = -1;
    host.form2.CancelRequested = false;
    DrawSobelHatching(ctx, src, full[t], 4, 180, 20);
    host.application.polls = 0;
    host.application.cancelAtPoll = 1;
    DrawSobelHatching(ctx, src, cancelled[t], 4, 180, 20);
    EXPECT_EQ(host.application.polls, 1);
  }
  SetThreadCount(0);
  EXPECT_TRUE(full[0].SamePixels(full[1]));
  EXPECT_TRUE(cancelled[0].SamePixels(cancelled[1]));
  Bitmap rest(400, 300 - 47);
  rest.canvas().BitBlt(0, 0, 400, 300 - 47, cancelled[1], 0, 47);
  EXPECT_TRUE(AllWhite(rest));
  Bitmap top(400, 21);
  top.canvas().BitBlt(0, 0, 400, 21, cancelled[1], 0, 0);
  EXPECT_FALSE(AllWhite(top));
}
