#include "effects/cartoon.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::SeedAfter;
using test::Uniform;

namespace {

// What the last phase makes of a picture: block contrast, then no saturation change (TB4 127).
Bitmap Finished(Bitmap bmp) {
  HeadlessHost other;
  other.form1.Running = true;
  LocalContrastBlocks(other.Context(), bmp, 50);
  return bmp;
}

class CartoonTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.SetSlots({225, 70, 55, 220, 127});
    host.form1.Running = true;
  }
  Bitmap Run(const Bitmap& src, std::uint32_t seed) {
    host.form1.source = src;
    host.form1.result = src;
    host.form1.Running = true;
    host.form2.CancelRequested = false;
    RandSeed = seed;
    Bitmap dst;
    Cartoonify(ctx, src, dst);
    return dst;
  }
};

}  // namespace

// The first region of a uniform picture grows over all of it: its mean is the colour times
// 900 / 901 (the count starts at one), posterised to multiples of 12; the next seed search
// fails all 151 tries.
TEST_F(CartoonTest, UniformPictureBecomesOneFlatRegion) {
  host.form4.SetSlots({0, 70, 50, 220, 127});
  const Bitmap dst = Run(Uniform(30, 30, RGB(100, 150, 200)), 77);
  EXPECT_EQ(RandSeed, SeedAfter(77, 2 + 151 * 2));
  // 99, 149, 199 posterised.
  EXPECT_TRUE(dst.SamePixels(Finished(Uniform(30, 30, RGB(108, 156, 216)))));
  EXPECT_FALSE(ctx.Form1.Running);
  EXPECT_TRUE(host.form1.result.SamePixels(dst));
}

// No pixel has a channel below 250, so no seed is ever found and the source fills in, capped
// at 254.
TEST_F(CartoonTest, NearWhiteSourceYieldsNoSeedAndFillsFromTheSource) {
  host.form4.SetSlots({225, 70, 50, 0, 127});
  Bitmap src(23, 17);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 23; ++x) src.canvas().SetPixel(x, y, RGB(250 + (x * 7 + y) % 6, 255, 250 + (x + y * 3) % 6));
  const Bitmap dst = Run(src, 5);
  EXPECT_EQ(RandSeed, SeedAfter(5, 151 * 2));
  Bitmap capped(src);
  for (int y = 0; y < 17; ++y) {
    std::uint8_t* p = capped.ScanLine(y);
    for (int i = 0; i < 3 * 23; ++i) p[i] = std::min<std::uint8_t>(p[i], 254);
  }
  EXPECT_TRUE(dst.SamePixels(Finished(capped)));
}

TEST_F(CartoonTest, ContinuesTheProgramSequence) {
  const Bitmap src = PhotoCrop(240, 150, 120, 90);
  const Bitmap a = Run(src, 2024);
  const std::uint32_t after = RandSeed;
  RandSeed = 99;
  const Bitmap b = Run(src, 2024);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_EQ(RandSeed, after);
  EXPECT_FALSE(a.SamePixels(Run(src, 4202)));
}

// A seed of the marker's own colour floods only its connected area, exactly as a seed of any
// other colour does: vertical stripes of the marker colour between blue ones give the same
// regions (and so the same random draws) as stripes of a colour one step away.
TEST_F(CartoonTest, MarkerColouredSourceFloodsOnlyConnectedRegions) {
  auto stripes = [](TColor colour) {
    Bitmap b(64, 40);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) b.canvas().SetPixel(x, y, x % 8 < 6 ? colour : RGB(0, 0, 255));
    return b;
  };
  Run(stripes(kCartoonRegionMarker), 31);
  const std::uint32_t markerSeed = RandSeed;
  Run(stripes(RGB(255, 127, 2)), 31);
  EXPECT_EQ(RandSeed, markerSeed);
  const Bitmap uniform = Run(Uniform(40, 30, kCartoonRegionMarker), 8);
  EXPECT_EQ(uniform.Width(), 40);
}

TEST_F(CartoonTest, TinyPicturesAndThoseUnder140Pixels) {
  for (auto [w, h] : {std::pair{1, 1}, {1, 7}, {7, 1}, {2, 2}, {3, 2}, {10, 10}, {13, 10}}) {
    const Bitmap dst = Run(PhotoCrop(240, 150, w, h), 3);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    EXPECT_FALSE(ctx.Form1.Running) << w << "x" << h;
  }
}

TEST_F(CartoonTest, PreviewReportsNothingAndLeavesTheResultPane) {
  host.form4.visible = true;
  const Bitmap src = PhotoCrop(240, 150, 120, 90);
  host.form1.result = Uniform(9, 9, clBlack);
  RandSeed = 6;
  Bitmap dst;
  Cartoonify(ctx, src, dst);
  EXPECT_TRUE(host.form1.progressPositions.empty());
  EXPECT_EQ(host.form1.progressBegins + host.form1.progressEnds, 0);
  EXPECT_TRUE(host.form1.result.SamePixels(Uniform(9, 9, clBlack)));
  EXPECT_EQ(dst.Width(), 120);
}

// In the preview the first poll is the merging phase's first row pair: the run stops after
// that pass, ends the progress display and leaves Running set.
TEST_F(CartoonTest, CancelFromTheMergingPhaseOnEndsTheDisplay) {
  host.form4.visible = true;
  host.application.cancelAtPoll = 1;
  RandSeed = 6;
  Bitmap dst;
  Cartoonify(ctx, PhotoCrop(240, 150, 120, 90), dst);
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_TRUE(ctx.Form1.Running);
}

TEST_F(CartoonTest, FullRunProgressEndsOnceAfterTheLastColumn) {
  Run(PhotoCrop(240, 150, 120, 90), 12);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_EQ(host.form1.progressPositions.back(), 99);  // column 118 of 120 in pass 3 of 3
}
