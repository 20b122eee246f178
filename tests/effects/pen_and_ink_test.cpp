#include "effects/pen_and_ink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;
using test::UniformGrey;

namespace {

int GreyAt(const Bitmap& b, int x, int y) {
  const TColor c = b.canvas().Pixel(x, y);
  EXPECT_TRUE(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c)) << "(" << x << ", " << y << ")";
  return GetRValue(c);
}

// Tile k of the hatch sheet is one grey, 10 + 20 k: 10 (darkest) .. 170 (lightest).
int TileGrey(int k) { return 10 + 20 * k; }

struct PenAndInkTest : test::HeadlessTest<> {
  void SetUp() override {
    Bitmap sheet(300, 600);
    for (int k = 0; k < 9; ++k) {
      sheet.canvas().Brush.Color = RGB(TileGrey(k), TileGrey(k), TileGrey(k));
      const int l = 100 * (k % 3), t = 200 * (k / 3);
      sheet.canvas().FillRect({l, t, l + 100, t + 200});
    }
    host.repository.Picture(RepositoryPicture::Form1ImageList1) = sheet;
    // No local contrast, no tint.
    host.form4.SetSlots({50, 50, 0, 128, 0});
  }
  Bitmap Sketch(Bitmap src) {
    Bitmap dst;
    PenAndInkSketch(ctx, src, dst);
    return dst;
  }
  Bitmap Preview(Bitmap src) {
    Bitmap dst;
    PenAndInkPreview(ctx, src, dst);
    return dst;
  }
};

}  // namespace

TEST_F(PenAndInkTest, FlatGreysPickAndBlendTiles) {
  struct Case {
    int grey, tb3, expected;
  };
  const Case cases[] = {
      {130, 128, TileGrey(5)},               // level 5, fraction 0
      {140, 128, 130 * 10 / 26 + 16 * 110 / 26},  // tile 5 blended 10/26 toward tile 6
      {220, 128, 170 * 12 / 26 + 14 * 150 / 26},  // level 8 is tile 7, toward tile 8
      {255, 128, 255 * 21 / 26 + 5 * 170 / 26},   // level 9: tile 8 toward the white paper
      {0, 128, TileGrey(0)},
      {130, 100, 90 * 24 / 26 + 2 * 70 / 26},     // 102: level 3, fraction 24
      {250, 255, 255 * 21 / 26 + 5 * 170 / 26},   // clamped to 255: never plain paper
  };
  for (const Case& c : cases) {
    host.form4.SetSlots({50, 50, 0, c.tb3, 0});
    const Bitmap dst = Sketch(UniformGrey(7, 4, c.grey));
    ASSERT_EQ(dst.Width(), 7);
    ASSERT_EQ(dst.Height(), 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 7; ++x) ASSERT_EQ(GreyAt(dst, x, y), c.expected) << "grey " << c.grey << " TB3 " << c.tb3;
  }
}

TEST_F(PenAndInkTest, EdgesDarkenTheToneBeforeTheChoice) {
  // Columns 0..2 grey 200, 3..5 grey 100: at column 3, d = (0 + 300) / 2 = 150 takes the tone
  // to 0 (tile 0); row 0 compares with itself above.
  Bitmap src = UniformGrey(6, 3, 200);
  src.canvas().Brush.Color = RGB(100, 100, 100);
  src.canvas().FillRect({3, 0, 6, 3});
  host.form4.SetSlots({50, 128, 0, 128, 0});
  const int light = 150 * 18 / 26 + 8 * 150 / 26;  // 200: level 7 toward tile 7 again
  const int dark = 90 * 22 / 26 + 4 * 70 / 26;     // 100: level 3 toward tile 4
  Bitmap dst = Sketch(src);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(GreyAt(dst, x, y), light);
    EXPECT_EQ(GreyAt(dst, 3, y), TileGrey(0));
    EXPECT_EQ(GreyAt(dst, 4, y), dark);
    EXPECT_EQ(GreyAt(dst, 5, y), dark);
  }
  // A difference below TB1 is no edge.
  host.form4.SetSlots({255, 128, 0, 128, 0});
  dst = Sketch(src);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(GreyAt(dst, 3, y), dark);
}

TEST_F(PenAndInkTest, TintTakesTheSourceHue) {
  const Bitmap red = Uniform(8, 6, RGB(200, 40, 40));
  host.form4.SetSlots({50, 50, 0, 128, 0});
  const Bitmap plain = Sketch(red);
  host.form4.SetSlots({50, 50, 0, 128, 255});
  const Bitmap tinted = Sketch(red);
  GreyAt(plain, 3, 3);
  const TColor c = tinted.canvas().Pixel(3, 3);
  EXPECT_GT(GetRValue(c), GetGValue(c) + 20);
  EXPECT_GT(GetRValue(c), GetBValue(c) + 20);
  EXPECT_NEAR(GetGValue(c), GetBValue(c), 1);
}

TEST_F(PenAndInkTest, PaperStrengthsOfTheTwoDrawings) {
  // Paper of level 100 everywhere: c + S - (S * 10 / 128) * 100 / 10. Row 0 and column 0 keep
  // the drawing's 110 (grey 130, tile 5).
  host.form1.image4 = UniformGrey(256, 256, 100);
  host.form4.texture = true;
  struct Case {
    int item, sketch, preview;
  };
  const Case cases[] = {{0, 110 + 28, 110 + 28}, {1, 110 + 50, 110 + 56}, {2, 110 + 90, 110 + 112}};
  for (const Case& c : cases) {
    host.form4.textureStrength = c.item;
    host.form4.SetSlots({50, 50, 0, 128, 0});
    Bitmap dst = Sketch(UniformGrey(5, 5, 130));
    EXPECT_EQ(GreyAt(dst, 0, 0), 110);
    EXPECT_EQ(GreyAt(dst, 0, 3), 110);
    EXPECT_EQ(GreyAt(dst, 3, 3), c.sketch) << "item " << c.item;
    // In the preview grey 130 turns 142 by the brightness step: level 5, tile 5 as well.
    host.form4.SetSlots({50, 50, 0, 127, 0});
    dst = Preview(UniformGrey(5, 5, 130));
    EXPECT_EQ(GreyAt(dst, 3, 3), c.preview) << "item " << c.item;
    EXPECT_EQ(GreyAt(dst, 3, 0), 255);
  }
}

TEST_F(PenAndInkTest, PreviewTilesAndGreyEdgeLinesByHand) {
  // Two rows: the blur keeps its one-pixel ring, so only brightening acts (200 -> 205,
  // 190 -> 196) and the grey saturation step changes nothing.
  Bitmap src = UniformGrey(4, 2, 200);
  src.canvas().Brush.Color = RGB(190, 190, 190);
  src.canvas().FillRect({2, 1, 4, 2});
  host.form4.SetSlots({10, 20, 0, 127, 0});
  const Bitmap dst = Preview(src);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(GreyAt(dst, x, 0), 255);
  EXPECT_EQ(GreyAt(dst, 0, 1), 255);
  EXPECT_EQ(GreyAt(dst, 1, 1), TileGrey(205 / 25));           // level 8
  EXPECT_EQ(GreyAt(dst, 2, 1), 196 / 25 - (27 + 27) - 20 + 255);  // above and left differ by 27
  EXPECT_EQ(GreyAt(dst, 3, 1), 196 / 25 - 27 - 20 + 255);         // only above differs
  // The two lightest levels leave the paper white.
  host.form4.SetSlots({10, 20, 0, 180, 0});
  const Bitmap light = Preview(src);
  EXPECT_EQ(GreyAt(light, 1, 1), 255);
}

TEST_F(PenAndInkTest, BothSeed1969AndDrawNothing) {
  RandSeed = 5;
  Sketch(UniformGrey(20, 20, 90));
  EXPECT_EQ(RandSeed, 1969u);
  RandSeed = 5;
  Preview(UniformGrey(20, 20, 90));
  EXPECT_EQ(RandSeed, 1969u);
}

TEST_F(PenAndInkTest, BothChangeTheirSourceInPlace) {
  const Bitmap crop = PhotoCrop("coffee.png", 250, 150, 60, 40);
  host.form4.SetSlots({50, 50, 90, 110, 0});
  Bitmap a(crop), dst;
  PenAndInkSketch(ctx, a, dst);
  EXPECT_FALSE(a.SamePixels(crop));
  Bitmap b(crop);
  PenAndInkPreview(ctx, b, dst);
  EXPECT_FALSE(b.SamePixels(crop));
}

TEST_F(PenAndInkTest, OneRowAndTinyPictures) {
  // One row: the sketch compares row 0 with itself; the preview draws nothing.
  Bitmap src = UniformGrey(6, 1, 200);
  src.canvas().SetPixel(3, 0, RGB(100, 100, 100));
  host.form4.SetSlots({50, 128, 0, 128, 0});
  Bitmap dst = Sketch(src);
  EXPECT_EQ(GreyAt(dst, 3, 0), TileGrey(0));  // the left difference alone: d = 150
  dst = Preview(src);
  EXPECT_TRUE(dst.SamePixels(UniformGrey(6, 1, 255)));
  const int sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 5}, {5, 1}};
  for (const auto& s : sizes) {
    host.form1.Running = true;
    EXPECT_EQ(Sketch(UniformGrey(s[0], s[1], 120)).Width(), s[0]);
    EXPECT_EQ(Preview(UniformGrey(s[0], s[1], 120)).Height(), s[1]);
  }
}

TEST_F(PenAndInkTest, ACancelLeavesTheRowsNotYetDrawnWhite) {
  host.form1.Running = true;
  host.application.cancelAtPoll = 4;
  host.form4.softenEdges = true;
  const Bitmap dst = Sketch(UniformGrey(5, 8, 130));
  // Rows 0..2 were drawn; the poll before row 3 stopped it, before the soften step.
  EXPECT_EQ(GreyAt(dst, 2, 2), TileGrey(5));
  EXPECT_EQ(GreyAt(dst, 2, 3), 255);
  EXPECT_EQ(GreyAt(dst, 2, 7), 255);
}
