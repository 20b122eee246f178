#include "effects/layered_pencil_drawing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::DrawsBetween;
using test::PhotoCrop;
using test::UniformGrey;

namespace {

int Channel(const Bitmap& b, int x, int y, int c) { return b.ScanLine(y)[3 * x + c]; }

struct PencilSketch5Test : test::HeadlessTest<> {
  // Slot order TB1 threshold, TB2 edge intensity, TB5 blending, TB3 darken/lighten, TB4 colour.
  void Sliders(int tb1, int tb2, int tb5, int tb3, int tb4) { host.form4.SetSlots({tb1, tb2, tb5, tb3, tb4}); }
  Bitmap Run(const Bitmap& src) {
    Bitmap dst(src.Width(), src.Height());
    PencilSketch5(ctx, src, dst);
    return dst;
  }
};

}  // namespace

TEST_F(PencilSketch5Test, HatchingDrawsInAFixedOrder) {
  // A white pixel (darkness 0) makes five draws and no stroke: angle, steepness, the first
  // stroke's Random(10), the second angle test, the second Random(10). A black one with TB3
  // 128 always has s > 0 and a length test at or below 150, so it makes nine. The poll after
  // row 0 cancels before the tiles seed the generator.
  Sliders(50, 150, 25, 128, 200);
  for (auto [grey, draws] : {std::pair{255, 5}, {0, 9}}) {
    host.application.cancelAtPoll = host.application.polls + 1;
    host.form2.CancelRequested = false;
    RandSeed = 4711;
    const Bitmap dst = Run(UniformGrey(30, 1, grey));
    EXPECT_EQ(DrawsBetween(4711, RandSeed), draws * 30) << grey;
    if (grey == 255) {
      EXPECT_TRUE(dst.SamePixels(UniformGrey(30, 1, 255)));
    }
  }
}

TEST_F(PencilSketch5Test, ContoursOfThresholdZeroDarkenEveryInteriorPixelByHand) {
  // Uniform 155 (darkness 100) with TB3 255 has no hatching (100 / 6 - r - 31 < 0), TB5 0
  // keeps the tiles out and TB4 0 the colours. Every interior pixel has strength 0: with
  // threshold 0 passes 2 and 3 each take 2s off the white paper there, with
  // s = 100 / 20 - (135 - TB2) / 8, at least 1. The fourth poll (row 200 of pass 3) cancels
  // before the finishing, so rows below 200 have both passes and rows after it only one.
  struct Case {
    int tb2, s;
  };
  for (const Case& k : {Case{150, 6}, Case{143, 6}, Case{142, 5}, Case{128, 5}, Case{127, 4}, Case{0, 1}}) {
    Sliders(0, k.tb2, 0, 255, 0);
    host.form2.CancelRequested = false;
    host.application.polls = 0;
    host.application.cancelAtPoll = 4;
    const Bitmap dst = Run(UniformGrey(5, 230, 155));
    EXPECT_EQ(Channel(dst, 2, 100, 0), 255 - 4 * k.s) << k.tb2;
    EXPECT_EQ(Channel(dst, 3, 200, 2), 255 - 4 * k.s) << k.tb2;
    EXPECT_EQ(Channel(dst, 1, 210, 1), 255 - 2 * k.s) << k.tb2;
    EXPECT_EQ(Channel(dst, 0, 100, 1), 255) << "the border is no interior pixel";
    EXPECT_EQ(Channel(dst, 2, 229, 1), 255);
  }
  Sliders(1, 150, 0, 255, 0);
  host.form2.CancelRequested = false;
  host.application.cancelAtPoll = -1;
  EXPECT_TRUE(Run(UniformGrey(12, 12, 155)).SamePixels(UniformGrey(12, 12, 255))) << "strength 0 is below 1";
}

TEST_F(PencilSketch5Test, TilesBlendByToneAndWrapAroundTheTileSize) {
  // On white paper the weight is 255, so q is the tile colour t and the pixel becomes
  // (55 * 255 + 200 * t) / 255 with TB5 100. A bluish (100, 100, 160) source has tone
  // 120 + 50 - 120 - (60 + 60) / 3 = 10 with TB3 100: tile 0 and tile 1 mixed 14 : 10.
  Sliders(0, 0, 100, 100, 0);
  const Bitmap& sheet = host.repository.Picture(RepositoryPicture::RepositoryPencilImageList);
  Bitmap src(300, 210);
  src.Fill(RGB(100, 100, 160));
  Bitmap dst = UniformGrey(300, 210, 255);
  ApplyPencilTextures(ctx, src, dst);
  EXPECT_EQ(RandSeed, 1969u);
  for (auto [x, y] : {std::pair{0, 0}, {17, 99}, {255, 204}, {256, 205}, {299, 209}}) {
    const int u = x % 256, v = y % 205;
    for (int c = 0; c < 3; ++c) {
      const int a = sheet.ScanLine(v)[3 * u + c], b = sheet.ScanLine(v)[3 * (256 + u) + c];
      const int t = b * 10 / 24 + 14 * a / 24;
      EXPECT_EQ(Channel(dst, x, y, c), (55 * 255 + 200 * t) / 255) << x << ", " << y << " channel " << c;
    }
  }
}

TEST_F(PencilSketch5Test, TilesLeaveDarkStrokesAndBlendZeroAlone) {
  // Tone 240 (white from the tiles) on grey 100: weight 133, q = (122 * 100 + 133 * 255) / 255
  // = 180, then (55 * 100 + 200 * 180) / 255 = 162.
  Sliders(0, 0, 100, 210, 0);
  Bitmap dst = UniformGrey(4, 3, 100);
  ApplyPencilTextures(ctx, UniformGrey(4, 3, 255), dst);
  EXPECT_TRUE(dst.SamePixels(UniformGrey(4, 3, 162)));

  Sliders(0, 0, 0, 128, 0);
  Bitmap drawn = PhotoCrop(100, 100, 40, 30);
  const Bitmap before(drawn);
  ApplyPencilTextures(ctx, PhotoCrop(10, 10, 40, 30), drawn);
  EXPECT_TRUE(drawn.SamePixels(before));
}

TEST_F(PencilSketch5Test, ItsPaperTextureHasItsOwnStrengthsAndRepeatsTheWholeTile) {
  // A white picture without contours (TB1 255) stays white up to the texture. The tile is 200
  // except its column 0, which is 0 and comes back at x = 256 because the whole tile repeats.
  Bitmap tile = UniformGrey(256, 256, 200);
  for (int y = 0; y < 256; ++y) tile.canvas().SetPixel(0, y, clBlack);
  tile.SetPixelFormat(PixelFormat::pf32bit);
  host.form4.texture = true;
  struct Case {
    int item, textured;
  };
  for (const Case& k : {Case{0, 255 + 128 - 200}, Case{1, 255 + 200 - 15 * 200 / 10}, Case{2, 255 + 400 - 31 * 200 / 10}}) {
    host.form1.image4 = tile;
    host.form4.textureStrength = k.item;
    Sliders(255, 150, 0, 128, 0);
    const Bitmap dst = Run(UniformGrey(260, 8, 255));
    EXPECT_EQ(host.form1.image4.Format(), PixelFormat::pf24bit);
    EXPECT_EQ(Channel(dst, 5, 3, 1), k.textured) << k.item;
    EXPECT_EQ(Channel(dst, 255, 3, 1), k.textured) << k.item;
    EXPECT_EQ(Channel(dst, 256, 3, 1), 255) << k.item;
    EXPECT_EQ(Channel(dst, 0, 3, 1), 255) << "column 0 keeps its colour";
    EXPECT_EQ(Channel(dst, 5, 0, 1), 255) << "row 0 keeps its colour";
  }
}

TEST_F(PencilSketch5Test, APhotoRepeatsFromTheSameSequenceOnlyAndLeavesTheSeedAt1969) {
  Sliders(50, 150, 25, 128, 200);
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  RandSeed = 31;
  const Bitmap first = Run(crop);
  EXPECT_EQ(RandSeed, 1969u);
  RandSeed = 31;
  EXPECT_TRUE(Run(crop).SamePixels(first));
  RandSeed = 32;
  EXPECT_FALSE(Run(crop).SamePixels(first)) << "the hatching continues the running sequence";
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
}

TEST_F(PencilSketch5Test, OnlyAFullRunDrawsIntoTheResultPane) {
  Sliders(50, 150, 25, 128, 200);
  const Bitmap crop = PhotoCrop(240, 150, 60, 40);
  struct Case {
    bool preview, retouch, drawn;
  };
  for (const Case& k : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
    host.form1.result = UniformGrey(60, 40, 77);
    host.form4.visible = k.preview;
    host.form1.RetouchMode = k.retouch;
    host.form1.Running = !k.preview;
    Run(crop);
    EXPECT_EQ(!host.form1.result.SamePixels(UniformGrey(60, 40, 77)), k.drawn) << k.preview << k.retouch;
  }
}

TEST_F(PencilSketch5Test, ACancelReturnsWithoutFinishingOrClosingTheDisplay) {
  Sliders(50, 150, 25, 128, 200);
  host.form1.Running = true;
  // Polls come every 200 rows: rows 0 and 200 of pass 1, then row 200 of pass 2.
  // The result pane shows the drawing as it was at that poll, which is where it stopped.
  host.application.cancelAtPoll = 3;
  RandSeed = 8;
  const Bitmap crop = PhotoCrop(240, 150, 60, 230);
  host.form1.result = crop;
  const Bitmap dst = Run(crop);
  EXPECT_TRUE(host.form1.result.SamePixels(dst));
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_NE(RandSeed, 1969u) << "the tiles were not reached";
  EXPECT_TRUE(host.form1.displayRunning);
  EXPECT_EQ(host.form1.progressPositions.back(), (200 * 101 / 229 + 100) / 3) << "pass 2 of 3 at row 200";
}

TEST_F(PencilSketch5Test, TinyAndOneRowPictures) {
  Sliders(0, 150, 25, 128, 200);
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {1, 9}, {9, 1}, {3, 3}, {40, 1}}) {
    const Bitmap dst = Run(PhotoCrop(300, 200, w, h));
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}
