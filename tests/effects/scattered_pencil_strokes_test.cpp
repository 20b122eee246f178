#include "effects/scattered_pencil_strokes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::AllWhite;
using test::DrawsBetween;
using test::PhotoCrop;
using test::UniformGrey;

namespace {

bool AllGrey(const Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const std::uint8_t* p = b.ScanLine(y) + 3 * x;
      if (p[0] != p[1] || p[1] != p[2]) return false;
    }
  return true;
}

bool LastColumnAndRowWhite(const Bitmap& b) {
  const int w = b.Width(), h = b.Height();
  for (int x = 0; x < w; ++x)
    if (b.canvas().Pixel(x, h - 1) != clWhite) return false;
  for (int y = 0; y < h; ++y)
    if (b.canvas().Pixel(w - 1, y) != clWhite) return false;
  return true;
}

// The sliders as the callers pass them: TB1, TB2 + 1, TB5, TB3, TB4.
struct Sliders {
  int edgeThreshold = 20, iterations = 101, strokeLength = 25, abstraction = 10, colorIntensity = 140;
};

struct NewPencilSketchTest : test::HeadlessTest<> {
  Bitmap Run(const Bitmap& src, const Sliders& s = {}) {
    Bitmap dst(7, 3);
    NewPencilSketch(ctx, src, dst, s.edgeThreshold, s.iterations, s.strokeLength, s.abstraction, s.colorIntensity);
    return dst;
  }
};

}  // namespace

TEST_F(NewPencilSketchTest, EveryEdgeSampleOfADefaultPreviewMakesFiveDraws) {
  // A 200 x 200 preview with the default sliders lays 200 * (101 + 25 / 2) + 1 = 22,601
  // samples. At edge threshold 0 each is an edge stroke: position (2), angle jitter, size and
  // the display draw, and nothing for flat areas.
  host.form4.visible = true;
  Sliders s;
  s.edgeThreshold = 0;
  Run(PhotoCrop(150, 100, 200, 200), s);
  EXPECT_EQ(DrawsBetween(1969, RandSeed), 5 * 22601);
}

TEST_F(NewPencilSketchTest, FlatAreaDrawsFollowTheAbstraction) {
  // A uniform picture has no edges (strength 0 below threshold 1). With abstraction 255 the
  // flat samples draw nothing more than position, jitter and display; with abstraction 0
  // every one draws a stroke: two tests, size, slant choice and slant.
  const Bitmap flat = UniformGrey(60, 50, 120);
  const int samples = 60 * 50 / 200 * (101 + 12) + 1;
  Sliders s;
  s.edgeThreshold = 1;
  s.abstraction = 255;
  EXPECT_TRUE(AllWhite(Run(flat, s)));
  EXPECT_EQ(DrawsBetween(1969, RandSeed), 4 * samples);

  s.abstraction = 0;
  const Bitmap drawn = Run(flat, s);
  EXPECT_EQ(DrawsBetween(1969, RandSeed), 9 * samples);
  EXPECT_FALSE(AllWhite(drawn));
  EXPECT_TRUE(LastColumnAndRowWhite(drawn));
}

TEST_F(NewPencilSketchTest, APhotoRepeatsAlsoWhenTheFirstRunBuildsTheCache) {
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  ClearPencilStrokeCache();
  host.form1.Running = true;
  RandSeed = 12345;
  const Bitmap first = Run(crop);
  ASSERT_NE(PencilStrokeCacheEntry(359), nullptr);
  EXPECT_EQ(host.form4.EffectIndex, 23);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(AllWhite(first));
  EXPECT_TRUE(LastColumnAndRowWhite(first));
  EXPECT_EQ(host.form1.progressBegins, 1);
  EXPECT_FALSE(host.form1.displayRunning);

  RandSeed = 99;
  EXPECT_TRUE(Run(crop).SamePixels(first));
  host.form4.visible = true;
  EXPECT_TRUE(Run(crop).SamePixels(first)) << "the preview draws the same strokes";
}

TEST_F(NewPencilSketchTest, TheCacheHoldsTurnedCentredStrokes) {
  Run(UniformGrey(10, 10, 200));
  for (int angle = 0; angle < 360; ++angle) {
    const Bitmap* entry = PencilStrokeCacheEntry(angle);
    ASSERT_NE(entry, nullptr) << angle;
    ASSERT_EQ(entry->Width(), 100);
    ASSERT_EQ(entry->Height(), 100);
    ASSERT_EQ(entry->Format(), PixelFormat::pf24bit);
    ASSERT_FALSE(AllWhite(*entry)) << angle;
  }
  // A straight horizontal stroke turned a quarter stands upright: its middle row has few dark
  // pixels and its middle column many.
  const Bitmap& upright = *PencilStrokeCacheEntry(91);
  int darkInRow = 0, darkInColumn = 0;
  for (int i = 0; i < 100; ++i) {
    darkInRow += (upright.canvas().Pixel(i, 50) & 0xFF) <= 240;
    darkInColumn += (upright.canvas().Pixel(50, i) & 0xFF) <= 240;
  }
  EXPECT_GT(darkInColumn, 3 * darkInRow);
  EXPECT_EQ(PencilStrokeCacheEntry(360), nullptr);
  EXPECT_EQ(PencilStrokeCacheEntry(-1), nullptr);
}

TEST_F(NewPencilSketchTest, ACancelDuringTheFirstBuildIsDroppedAndEverySpriteIsWhole) {
  const Bitmap crop = PhotoCrop(240, 150, 80, 60);
  ClearPencilStrokeCache();
  host.form1.Running = true;
  const Bitmap expected = Run(crop);
  std::vector<Bitmap> sprites;
  for (int angle = 0; angle < 360; ++angle) sprites.push_back(*PencilStrokeCacheEntry(angle));

  // A full run polls twice in each sprite's turn and at the five dot texts: 725 polls, the
  // first inside the turn of sprite 0 and the last inside the turn of sprite 359.
  for (int poll : {1, 122, 600, 725}) {
    HeadlessHost h;
    h.form1.Running = true;
    h.application.cancelAtPoll = poll;
    ClearPencilStrokeCache();
    Bitmap dst;
    NewPencilSketch(h.Context(), crop, dst, 20, 101, 25, 10, 140);
    EXPECT_FALSE(h.form2.CancelRequested) << poll;
    EXPECT_TRUE(dst.SamePixels(expected)) << poll;
    for (int angle = 0; angle < 360; ++angle)
      ASSERT_TRUE(PencilStrokeCacheEntry(angle)->SamePixels(sprites[angle])) << poll << " at " << angle;
  }
}

TEST_F(NewPencilSketchTest, ACancelInTheStrokesKeepsWhatWasDrawn) {
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  host.form1.Running = true;
  const Bitmap complete = Run(crop);
  host.application.cancelAtPoll = host.application.polls + 1;
  host.form4.Image2().canvas().Pen.Color = RGB(255, 0, 0);
  const Bitmap cut = Run(crop);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_FALSE(cut.SamePixels(complete));
  EXPECT_FALSE(AllWhite(cut));
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(host.form4.Image2().canvas().Pen.Color, clBlack);
}

TEST_F(NewPencilSketchTest, ColourIntensityZeroTintsByGreyAlone) {
  // Edge strokes only: the sprites are grey and so is every tint.
  for (int angle : {0, 45, 180}) {
    Run(UniformGrey(5, 5, 0));
    ASSERT_TRUE(AllGrey(*PencilStrokeCacheEntry(angle)));
  }
  const Bitmap crop = PhotoCrop(240, 150, 90, 70);
  Sliders s;
  s.edgeThreshold = 0;
  s.colorIntensity = 0;
  EXPECT_TRUE(AllGrey(Run(crop, s)));
  s.colorIntensity = 255;
  EXPECT_FALSE(AllGrey(Run(crop, s)));
}

TEST_F(NewPencilSketchTest, TinyAndOneRowPicturesStayWhiteOrDrawInside) {
  // Under 3 pixels wide or high there is no sample to take; a 20 x 20 picture with the
  // smallest sliders plans 2 samples, fewer than the twenty steps of the size decay.
  for (bool preview : {false, true}) {
    host.form4.visible = preview;
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {2, 9}, {9, 2}, {1, 30}, {30, 1}, {3, 3}, {20, 20}}) {
      Sliders s;
      s.iterations = 1;
      s.strokeLength = 0;
      s.abstraction = 0;
      const Bitmap dst = Run(PhotoCrop(300, 200, w, h), s);
      ASSERT_EQ(dst.Width(), w);
      ASSERT_EQ(dst.Height(), h);
      if (w < 3 || h < 3) {
        EXPECT_TRUE(AllWhite(dst)) << w << " x " << h;
      }
      EXPECT_TRUE(LastColumnAndRowWhite(dst));
    }
  }
}
