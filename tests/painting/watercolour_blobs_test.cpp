#include "painting/watercolour_blobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "effects/headless_host.h"
#include "gfx/colour.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::SeedAfter;
using test::Uniform;

namespace {

class WatercolorBlobsTest : public test::HeadlessTest<> {
 protected:
  // Slider values in slot order TB1, TB2, TB5, TB3, TB4.
  Bitmap Run(const Bitmap& src, const std::array<int, 5>& s, std::uint32_t seedBefore = 5) {
    RandSeed = seedBefore;
    Bitmap dst(src);
    WatercolorBlobs(ctx, src, dst, s[0], s[1], s[2], s[3], s[4]);
    return dst;
  }
};

// On white paper a white source offers no seed point: every try draws its limit and ten
// candidates, and the luminance and outline passes leave white white. The number of tries per
// sweep grows with the picture, one more than W x H / 40,000 held to 1..100.
TEST_F(WatercolorBlobsTest, WhiteSourceStaysWhiteAndMakesOnlyTheSearchDraws) {
  struct Case {
    int w, h, tb1, tb3, triesPerSweep;
  };
  for (const Case& c : {Case{20, 10, 1, 127, 2}, Case{600, 200, 0, 127, 4}, Case{2000, 2000, 0, 0, 101}}) {
    host.form4.EffectIndex = 0;
    const Bitmap dst = Run(Uniform(c.w, c.h, clWhite), {c.tb1, 170, 90, c.tb3, 10});
    EXPECT_TRUE(dst.SamePixels(Uniform(c.w, c.h, clWhite))) << c.w;
    EXPECT_EQ(host.form4.EffectIndex, 27);
    EXPECT_EQ(RandSeed, SeedAfter(1969, (c.tb1 * 75 + 1) * c.triesPerSweep * 21)) << c.w;
  }
}

// A colour whose channels add up to 700 or more is not taken on white paper by the white rule;
// with the precision at 0 its difference from the paper (45) never passes the limit of 210 or
// more, so nothing is painted. One unit darker it is painted at once.
TEST_F(WatercolorBlobsTest, NearWhiteIsTakenOnlyThroughTheLimit) {
  const Bitmap nearWhite = Run(Uniform(30, 30, RGB(240, 240, 240)), {1, 170, 0, 0, 0});
  EXPECT_TRUE(nearWhite.SamePixels(Uniform(30, 30, clWhite)));
  const Bitmap painted = Run(Uniform(30, 30, RGB(233, 233, 233)), {1, 170, 0, 0, 0});
  EXPECT_FALSE(painted.SamePixels(Uniform(30, 30, clWhite)));
}

// One pixel: every candidate is (0, 0) and the box is that pixel alone, too small for the
// grain. The draws follow the text's order: the limit, the candidate, a Random(6) per ray, the
// fade and one Random(5) for the box's pixel; the second try finds painted paper and needs
// its difference to pass the limit, for at most ten candidates.
TEST_F(WatercolorBlobsTest, OnePixelFollowsTheDrawOrder) {
  const int r = 60, g = 120, b = 180;
  const Bitmap dst = Run(Uniform(1, 1, RGB(r, g, b)), {0, 170, 90, 0, 0});

  RandSeed = 1969;
  int c[3] = {255, 255, 255};
  const int colour[3] = {r, g, b};
  auto blob = [&](int diff) {
    for (int i = 0; i < 150; ++i) Random(6);
    const int fade = Random(30 - diff * 30 / 765) + 5;
    const int a = std::min(fade + Random(5), 90);
    for (int k = 0; k < 3; ++k) c[k] = (a * c[k] + (100 - a) * colour[k]) / 100;
  };
  Random(90);  // the first limit: white paper takes the point whatever it is
  Random(1);
  Random(1);
  blob(405);
  const int limit = Random(90) + 30;
  const int diff = std::abs(c[0] - r) + std::abs(c[1] - g) + std::abs(c[2] - b);
  if (diff > limit) {
    Random(1);
    Random(1);
    blob(diff);
  } else {
    for (int n = 0; n < 20; ++n) Random(1);
  }
  const std::uint32_t seedAfter = RandSeed;
  int hue = 0, lum = 0, sat = 0;
  ColorRGBToHLS(RGB(c[0], c[1], c[2]), hue, lum, sat);
  const TColor expected = ColorHLSToRGB(hue, lum, sat);

  const std::uint8_t* p = dst.ScanLine(0);
  EXPECT_NE(expected, clWhite);
  EXPECT_EQ(RGB(p[2], p[1], p[0]), expected);
  EXPECT_EQ(RandSeed, seedAfter);
}

TEST_F(WatercolorBlobsTest, RepeatsWhateverCameBefore) {
  const Bitmap src = PhotoCrop("building.jpg", 300, 200, 120, 90);
  const Bitmap first = Run(src, {7, 170, 90, 127, 10}, 1);
  const Bitmap second = Run(src, {7, 170, 90, 127, 10}, 0xFEEDFACE);
  EXPECT_TRUE(first.SamePixels(second));
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(first.SamePixels(Uniform(120, 90, clWhite)));
}

TEST_F(WatercolorBlobsTest, TinyPicturesKeepTheirSize) {
  for (const auto& [w, h] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 5}}) {
    const Bitmap dst = Run(Uniform(w, h, RGB(30, 90, 200)), {7, 170, 90, 127, 10});
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}

// The result pane is brought up to date at every try of every 50th sweep, so a cancel raised
// at such a try leaves it holding exactly the painting returned.
TEST_F(WatercolorBlobsTest, CancelLeavesTheResultPaneShowingThePainting) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 60, 40);
  host.form1.result = src;
  host.form1.Running = true;
  // Polls: one after the (empty) outline layer, then two tries each in sweeps 0, 25 and 50.
  host.application.cancelAtPoll = 7;
  const Bitmap dst = Run(src, {1, 170, 90, 0, 10});
  EXPECT_EQ(host.application.polls, 7);
  EXPECT_TRUE(host.form1.result.SamePixels(dst));
  EXPECT_TRUE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(WatercolorBlobsTest, PreviewShowsThePaintingInADoubleFrame) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 60, 40);
  host.form4.visible = true;
  host.form4.preview = Uniform(200, 200, clWhite);
  Run(src, {1, 170, 90, 127, 10});
  const Bitmap& pv = host.form4.preview;
  for (const auto& [x, y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 1}, {199, 199}, {198, 100}, {100, 0}})
    EXPECT_EQ(pv.canvas().Pixel(x, y), clBlack) << x << "," << y;
  EXPECT_NE(pv.canvas().Pixel(100, 100), clWhite);
}

}  // namespace
