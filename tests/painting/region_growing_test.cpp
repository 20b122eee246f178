#include "painting/region_growing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/numeric.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::PixelAt;
using test::Uniform;

namespace {

void Skip(int draws) { RandSeed = test::SeedAfter(RandSeed, draws); }

class RegionGrowingTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.EffectIndex = 9;
    host.form1.Running = true;
  }
  // Slots TB1, TB2, TB5, TB3, TB4.
  void Sliders(int tb1, int tb2, int tb5, int tb3, int tb4) {
    host.form4.SetSlots({tb1, tb2, tb5, tb3, tb4});
  }
};

struct WhiteCase {
  const char* kind;
  const PaintTextureTable* table;
  bool grain;
};

TEST_F(RegionGrowingTest, WhiteSourceIsAllFinalFillThenGrainAndBrightness) {
  // No pixel can seed a region: the first iteration's 151 seed pairs fail, and every pixel
  // is the source through the texture (strength 2 x 70), then grain and a shift of -27.
  const WhiteCase cases[] = {{"Watercolor", &WatercolorTextureTable, true},
                             {"Impasto", &ImpastoTextureTable, false}};
  const int w = 30, h = 20;
  for (const WhiteCase& c : cases) {
    Sliders(200, 10, 60, 100, 70);
    host.form1.Running = true;
    const Bitmap src = Uniform(w, h, clWhite);
    Bitmap dst;
    RandSeed = 777;
    RegionGrowingPaint(ctx, src, dst, c.kind);
    const std::uint32_t seedAfter = RandSeed;
    ASSERT_EQ(dst.Width(), w);
    ASSERT_EQ(dst.Height(), h);
    EXPECT_FALSE(host.form1.Running);

    RandSeed = 777;
    Skip(2 * 151);
    const int mean = c.table->Mean();
    for (int x = 0; x < w; ++x)
      for (int y = 0; y < h; ++y) {
        const int fill = ClampInt(255 + (mean - c.table->At(x % 1023, y % 767)) * 140 / 255, 0, 254);
        const int a = c.grain ? (3 * fill) >> 5 : 0;
        const int v = ClampByte(fill + a + Random(a >> 2) - 27);
        ASSERT_EQ(PixelAt(dst, x, y), RGB(v, v, v)) << c.kind << " " << x << "," << y;
      }
    EXPECT_EQ(RandSeed, seedAfter) << "one grain draw per pixel, also for impasto";
  }
}

TEST_F(RegionGrowingTest, FlatPictureIsOneRegionOfItsMeanCountedFromOne) {
  // Every ring matches, so the first region covers the picture; its mean divides by the
  // pixel count plus one. Flat texture (TB4 0), no shift, no saturation change. On the larger
  // picture the outer rings go side by side, and the growing never stops before the edges.
  Sliders(255, 10, 50, 127, 0);
  for (const auto& [w, h] : {std::pair{40, 30}, std::pair{200, 150}}) {
    host.form1.Running = true;
    const Bitmap src = Uniform(w, h, RGB(100, 150, 200));
    Bitmap dst;
    RandSeed = 4242;
    RegionGrowingPaint(ctx, src, dst, "Impasto");
    const std::uint32_t seedAfter = RandSeed;

    RandSeed = 4242;
    Skip(2);  // the accepted seed pair
    const int j = Random(24) - 8;
    Skip(2 * 151 + w * h);  // the failed search of the next iteration, then the grain
    EXPECT_EQ(RandSeed, seedAfter) << w;
    const int count = w * h + 1;
    const int r = 100 * w * h / count, g = 150 * w * h / count, b = 200 * w * h / count;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(PixelAt(dst, x, y), RGB(r + j, g + j, b + j)) << w << ": " << x << "," << y;
  }
}

TEST_F(RegionGrowingTest, SmallRegionsAreDroppedAndEdgesDarken) {
  // Columns alternate black and grey 40: with TB2 0 no ring ever matches beyond the seed, so
  // every region stops at ring 1 and is dropped, and the loop runs its full (W + H) x 100 + 1
  // iterations. The final fill gives the source back; then each pixel but those of the last
  // column and row darkens by its edge to the right.
  Sliders(255, 0, 50, 127, 0);
  const int w = 20, h = 10;
  Bitmap src(w, h);
  for (int x = 0; x < w; ++x) {
    src.canvas().Brush.Color = x % 2 ? RGB(40, 40, 40) : clBlack;
    src.canvas().FillRect({x, 0, x + 1, h});
  }
  Bitmap dst;
  RandSeed = 99;
  RegionGrowingPaint(ctx, src, dst, "Impasto");
  const std::uint32_t seedAfter = RandSeed;
  RandSeed = 99;
  Skip(2 * ((w + h) * 100 + 1) + w * h);
  EXPECT_EQ(RandSeed, seedAfter);

  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool grey = x % 2;
      int v = grey ? 40 : 0;
      if (x < w - 1 && y < h - 1) v = grey ? 40 - 37 : 0;  // e = 30 x 316 / 256 = 37 (and 41 on black)
      ASSERT_EQ(PixelAt(dst, x, y), RGB(v, v, v)) << x << "," << y;
    }
}

struct ColourCase {
  TColor colour;
  TColor corner;  // the final fill, darkened by its edge
};

TEST_F(RegionGrowingTest, RegionIsWhatTouchesTheSeedWhateverItsColour) {
  // A 7 x 7 block with one more pixel of its colour touching it only at a corner, on a
  // background that cannot seed. The seed at the block's centre grows to ring 4, where only
  // that corner pixel matches; the region is the block alone, also when its colour is the
  // mask's own orange, so the corner pixel stays bare until the final fill.
  const ColourCase cases[] = {
      {RGB(200, 60, 30), RGB(135, 0, 0)},
      {RGB(255, 127, 0), RGB(189, 62, 0)},
  };
  const int w = 30, h = 30, cx = 12, cy = 12;
  std::uint32_t seed = 1;
  for (;; ++seed) {
    RandSeed = seed;
    const int x = Random(w - 1);
    const int y = Random(h - 1);
    if (x == cx && y == cy) break;
  }
  for (const ColourCase& c : cases) {
    Sliders(255, 10, 50, 127, 0);
    host.form1.Running = true;
    Bitmap src = Uniform(w, h, RGB(250, 250, 250));
    src.canvas().Brush.Color = c.colour;
    src.canvas().FillRect({cx - 3, cy - 3, cx + 4, cy + 4});
    src.canvas().SetPixel(cx + 4, cy + 4, c.colour);
    Bitmap dst;
    RandSeed = seed;
    RegionGrowingPaint(ctx, src, dst, "Impasto");

    RandSeed = seed;
    Skip(2);
    const int j = Random(24) - 8;
    const int r = GetRValue(c.colour) * 49 / 50, g = GetGValue(c.colour) * 49 / 50,
              b = GetBValue(c.colour) * 49 / 50;
    auto paint = [](int v) { return ClampInt(v, 0, 254); };  // painted pixels stay below white
    EXPECT_EQ(PixelAt(dst, cx, cy), RGB(paint(r + j), paint(g + j), paint(b + j))) << c.colour;
    EXPECT_EQ(PixelAt(dst, cx - 2, cy + 2), PixelAt(dst, cx, cy));
    EXPECT_EQ(PixelAt(dst, cx + 4, cy + 4), c.corner);
    EXPECT_EQ(PixelAt(dst, 0, 0), RGB(250, 250, 250));
  }
}

TEST_F(RegionGrowingTest, CancelKeepsThePatchesAndTheBusyFlag) {
  Sliders(200, 10, 60, 160, 70);
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 60, 45);
  Bitmap dst;
  host.application.cancelAtPoll = 3;
  RegionGrowingPaint(ctx, src, dst, "Watercolor");
  EXPECT_TRUE(host.form1.Running);
  EXPECT_TRUE(host.form1.displayRunning);
  ASSERT_EQ(dst.Width(), 60);
  int white = 0;
  for (int y = 0; y < 45; ++y)
    for (int x = 0; x < 60; ++x) white += PixelAt(dst, x, y) == clWhite;
  EXPECT_GT(white, 60 * 45 / 2) << "no final fill after a cancel";
}

// The painting goes into the result pane on the way only for a display that shows it; the
// painting and the pane at the end are the same either way.
TEST_F(RegionGrowingTest, TheResultIsTheSameWhetherOrNotTheWayThereIsShown) {
  Sliders(200, 10, 60, 160, 70);
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 80, 60);
  Bitmap paintings[2], panes[2];
  for (const bool due : {true, false}) {
    host.form1.partialResultDue = due;
    host.form1.Running = true;
    host.form1.resultRefreshes = 0;
    host.form1.result = Uniform(80, 60, clBlack);
    RandSeed = 31;
    RegionGrowingPaint(ctx, src, paintings[due], "Watercolor");
    panes[due] = host.form1.result;
    EXPECT_EQ(host.form1.resultRefreshes > 1, due);
  }
  EXPECT_TRUE(paintings[0].SamePixels(paintings[1]));
  EXPECT_TRUE(panes[0].SamePixels(panes[1]));
  EXPECT_TRUE(panes[0].SamePixels(paintings[0]));
}

// Blocks of three exact colours, one of them the mask's orange: same-coloured marks left by
// dropped regions join later fills, which then spread past their own boxes.
Bitmap ThreeColourBlocks(int w, int h) {
  const TColor colours[] = {RGB(255, 127, 0), RGB(10, 200, 30), RGB(40, 40, 40)};
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.canvas().SetPixel(x, y, colours[(x / 3 * 7 + y / 2 * 3 + x * y % 5 / 4) % 3]);
  return b;
}

TEST_F(RegionGrowingTest, ContinuesTheProgramSequence) {
  Sliders(200, 10, 60, 160, 70);
  for (const Bitmap& src : {PhotoCrop("coffee.png", 230, 130, 80, 60), ThreeColourBlocks(90, 70)})
    for (const char* kind : {"Watercolor", "Impasto"}) {
      Bitmap a, b, c;
      auto run = [&](std::uint32_t seed, Bitmap& dst) {
        host.form1.Running = true;
        RandSeed = seed;
        RegionGrowingPaint(ctx, src, dst, kind);
      };
      run(5, a);
      run(5, b);
      run(6, c);
      EXPECT_TRUE(a.SamePixels(b)) << kind;
      EXPECT_FALSE(a.SamePixels(c)) << kind;
    }
}

TEST_F(RegionGrowingTest, TinyPicturesKeepTheirSize) {
  // Below 140 pixels the coverage and progress units would be 0.
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1},  {1, 2},  {2, 2},  {3, 3},
                                       {5, 2}, {1, 40}, {40, 1}, {11, 12}};
  for (auto [w, h] : sizes)
    for (const char* kind : {"Watercolor", "Impasto"}) {
      Bitmap src(w, h);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src.canvas().SetPixel(x, y, RGB(30 + 7 * x, 200 - 5 * y, 90));
      Bitmap dst;
      host.form1.Running = true;
      RegionGrowingPaint(ctx, src, dst, kind);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_FALSE(host.form1.Running);
    }
  Bitmap empty, dst;
  RegionGrowingPaint(ctx, empty, dst, "Impasto");
  EXPECT_TRUE(dst.Empty());
}

}  // namespace
