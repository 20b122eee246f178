#include "effects/pencil_sketch.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;

namespace {

TColor At(const Bitmap& b, int x, int y) { return b.canvas().Pixel(x, y); }

struct PencilSketchTest : test::HeadlessTest<> {
  void SetUp() override {
    host.form4.SetSlots({25, 100, 80, 127, 0});
    // A pencil texture of one grey, so the texture rows the sketch picks do not matter.
    host.form1.image3 = Uniform(512, 166, RGB(150, 150, 150));
  }
  // The drawing pass writes columns 0..w-3 and rows 0..h-3; the rest stays white (unless the
  // speck pass of "Soften edges" blends it).
  void ExpectDrawn(const Bitmap& dst, TColor inside, bool restWhite = true) {
    for (int y = 0; y < dst.Height(); ++y)
      for (int x = 0; x < dst.Width(); ++x) {
        const bool drawn = x < dst.Width() - 2 && y < dst.Height() - 2;
        if (drawn || restWhite) {
          ASSERT_EQ(At(dst, x, y), drawn ? inside : clWhite) << "(" << x << ", " << y << ")";
        }
      }
  }
};

}  // namespace

TEST_F(PencilSketchTest, ShadedPixelsByHand) {
  // A uniform source has no differences, so with TB1 > 0 every pixel is shaded. The texture
  // sample is 150; TB3 = 127 adds nothing.
  struct Case {
    TColor source;
    int tb4, tb5;
    TColor expected;
  };
  const Case cases[] = {
      // g = 100, base = 100 - 150 = -50.
      {RGB(100, 100, 100), 0, 80, RGB(50, 50, 50)},
      // TB4 = 64 adds 100 * 64 / 64 - 64 = 36.
      {RGB(100, 100, 100), 64, 80, RGB(86, 86, 86)},
      // g = (600 + 600 + 50) / 10 = 125, base = -25; tens kept (200, 100, 50), grey
      // qA = 116: v = (175, 75, 25), a = 91, mixed 80 : 20.
      {RGB(200, 100, 50), 0, 80, RGB(158, 78, 38)},
      {RGB(200, 100, 50), 0, 100, RGB(175, 75, 25)},
      {RGB(200, 100, 50), 0, 0, RGB(91, 91, 91)},
      // Tens: 207 -> 200, 104 -> 100, 59 -> 50; g = (621 + 624 + 59) / 10 = 130, base = -20.
      {RGB(207, 104, 59), 0, 100, RGB(180, 80, 30)},
  };
  // With "Soften edges" on the lightening flag has no say; the speck pass finds none.
  host.form4.softenEdges = true;
  for (const Case& c : cases) {
    host.form4.SetSlots({25, 100, c.tb5, 127, c.tb4});
    Bitmap dst;
    DrawPencilSketch(ctx, Uniform(6, 5, c.source), dst);
    ASSERT_EQ(dst.Width(), 6);
    ASSERT_EQ(dst.Height(), 5);
    ExpectDrawn(dst, c.expected, false);
  }
}

TEST_F(PencilSketchTest, EdgePixelsByHand) {
  // TB1 = 0: no pixel is shaded. e = 2 * TB2 = 200 on a uniform source: v = (255, 155, 105)
  // from the left neighbour, mixed with their mean 515 / 3.
  host.form4.SetSlots({0, 100, 80, 127, 0});
  Bitmap dst;
  DrawPencilSketch(ctx, Uniform(5, 6, RGB(200, 100, 50)), dst);
  ExpectDrawn(dst, RGB(238, 158, 118));
  host.form4.SetSlots({0, 100, 0, 127, 0});
  DrawPencilSketch(ctx, Uniform(5, 6, RGB(200, 100, 50)), dst);
  ExpectDrawn(dst, RGB(171, 171, 171));
}

TEST_F(PencilSketchTest, LighteningFlagOnlyWithoutSoftenEdges) {
  // Off: pixels shaded while the flag is set get g / 2 = 50 more.
  Bitmap dst;
  DrawPencilSketch(ctx, Uniform(40, 30, RGB(100, 100, 100)), dst);
  bool lighter = false, plain = false;
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 38; ++x) {
      const TColor c = At(dst, x, y);
      lighter = lighter || c == RGB(100, 100, 100);
      plain = plain || c == RGB(50, 50, 50);
      ASSERT_TRUE(c == RGB(100, 100, 100) || c == RGB(50, 50, 50));
    }
  EXPECT_TRUE(lighter);
  EXPECT_TRUE(plain);
}

TEST_F(PencilSketchTest, SpeckPassSmoothsWhitePixelsInPlace) {
  // Shading gives 50 in columns and rows 0..2 and leaves the last two white. With "Soften
  // edges" the white pixels inside the one-pixel border are blended with their neighbours,
  // reading the ones above and to the left already blended.
  host.form4.softenEdges = true;
  Bitmap dst;
  DrawPencilSketch(ctx, Uniform(5, 5, RGB(100, 100, 100)), dst);
  const int expected[5][5] = {
      {50, 50, 50, 255, 255},
      {50, 50, 50, 193, 255},   // (3, 1): (510 + 3 * 50 + 5 * 255) / 10
      {50, 50, 50, 207, 255},   // (3, 2) sees (3, 1) = 193
      {255, 193, 203, 224, 255},
      {255, 255, 255, 255, 255},
  };
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) {
      const int g = expected[y][x];
      EXPECT_EQ(At(dst, x, y), RGB(g, g, g)) << "(" << x << ", " << y << ")";
    }
}

TEST_F(PencilSketchTest, PaperPassRepeatsTheWholeTile) {
  // Too low for the drawing pass: the paper stays white and only the texture changes it. A
  // tile whose level is its column: strength 256 gives 511 - 2 t.
  Bitmap tile(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) tile.canvas().SetPixel(x, y, RGB(x, x, x));
  host.form1.image4 = tile;
  host.form4.texture = true;
  host.form4.textureStrength = 2;
  Bitmap dst;
  DrawPencilSketch(ctx, Uniform(300, 2, RGB(0, 0, 0)), dst);
  EXPECT_EQ(At(dst, 200, 0), clWhite);  // row 0 untouched
  EXPECT_EQ(At(dst, 0, 1), clWhite);    // column 0 untouched
  EXPECT_EQ(At(dst, 200, 1), RGB(111, 111, 111));
  EXPECT_EQ(At(dst, 255, 1), RGB(1, 1, 1));
  EXPECT_EQ(At(dst, 256, 1), clWhite);  // column 256 samples tile column 0
  EXPECT_EQ(At(dst, 299, 1), clWhite);
}

TEST_F(PencilSketchTest, TinyPicturesAreWhiteAndTheThreeRowCaseReportsSafely) {
  const int sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {2, 9}, {9, 2}, {1, 9}, {9, 1}};
  for (const auto& s : sizes) {
    Bitmap dst;
    DrawPencilSketch(ctx, Uniform(s[0], s[1], RGB(10, 20, 30)), dst);
    EXPECT_EQ(dst.Width(), s[0]);
    EXPECT_EQ(dst.Height(), s[1]);
    EXPECT_TRUE(dst.SamePixels(Uniform(s[0], s[1], clWhite)));
  }
  // Three rows in a run: the progress total is 0.
  host.form1.Running = true;
  Bitmap dst;
  DrawPencilSketch(ctx, Uniform(6, 3, RGB(100, 100, 100)), dst);
  EXPECT_EQ(host.application.polls, 1);
  EXPECT_EQ(At(dst, 0, 0), RGB(50, 50, 50));
}

TEST_F(PencilSketchTest, SeededWhateverRanBefore) {
  host.form1.image3 = test::Photo("building.jpg");
  host.form1.image3.SetSize(512, 166);
  const Bitmap src = PhotoCrop(100, 100, 90, 70);
  host.form4.SetSlots({25, 100, 80, 160, 25});
  Bitmap a, b;
  RandSeed = 1;
  DrawPencilSketch(ctx, src, a);
  RandSeed = 987654;
  DrawPencilSketch(ctx, src, b);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_EQ(a.Width(), 90);
  EXPECT_EQ(a.Height(), 70);
}

TEST_F(PencilSketchTest, ACancelStopsAtTheNextRow) {
  host.form1.Running = true;
  host.application.cancelAtPoll = 3;
  Bitmap dst;
  DrawPencilSketch(ctx, Uniform(8, 10, RGB(100, 100, 100)), dst);
  // Rows 1 and 2 were drawn (into rows 0 and 1); the poll before row 3 stopped it.
  EXPECT_EQ(At(dst, 0, 1), RGB(50, 50, 50));
  EXPECT_EQ(At(dst, 0, 2), clWhite);
  EXPECT_EQ(host.form1.progressPositions.size(), 3u);
}
