#include "painting/sprite_brush.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>

#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::AllWhite;
using test::PhotoCrop;
using test::PixelAt;
using test::Uniform;

namespace {

class SpriteBrushTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.EffectIndex = 20;
    host.form4.SetSlots({50, 25, 70, 85, 215});
  }
  // A square custom brush of one red level everywhere.
  void UseCustomBrush(int level, int side = 40) {
    host.form4.customBrush = true;
    host.repository.Picture(RepositoryPicture::CustomBrush) = Uniform(side, side, RGB(level, level, level));
  }
  // A dark oval on white, so the strokes have a direction whatever the brush sheet holds.
  void UseOvalBrush() {
    host.form4.customBrush = true;
    Bitmap brush = Uniform(60, 60, clWhite);
    brush.canvas().Brush.Color = RGB(40, 40, 40);
    brush.canvas().Pen.Color = RGB(120, 120, 120);
    brush.canvas().Ellipse(5, 18, 55, 42);
    host.repository.Picture(RepositoryPicture::CustomBrush) = brush;
  }
};

TEST_F(SpriteBrushTest, BrushWithoutInkLeavesTheCanvasAlone) {
  UseCustomBrush(255);
  const Bitmap src = PhotoCrop("coffee.png", 200, 100, 90, 70);
  Bitmap dst = Uniform(90, 70, RGB(10, 20, 30));
  const Bitmap before = dst;
  PaintBrushstrokes(ctx, src, dst, 16, 50, 161, 1);
  EXPECT_TRUE(dst.SamePixels(before));
}

TEST_F(SpriteBrushTest, StrokesBlendTheMeanColourByTheBrushLevel) {
  // A flat source of 200 and a brush of level 128 everywhere: every stroke mixes 127/256 of
  // the colour 200 into the pixel, so each pixel holds one step of 0 -> 99 -> 148 -> ...
  UseCustomBrush(128);
  const Bitmap src = Uniform(64, 64, RGB(200, 200, 200));
  Bitmap dst = Uniform(64, 64, clBlack);
  PaintBrushstrokes(ctx, src, dst, 16, 20, 1000, 1);
  std::set<int> chain;
  for (int v = 0, i = 0; i < 40; ++i, v = (v * 128 + 200 * 127) / 256) chain.insert(v);
  int painted = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const std::uint8_t* p = dst.ScanLine(y) + x * 3;
      ASSERT_TRUE(chain.count(p[0])) << x << "," << y << " holds " << int(p[0]);
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[1], p[2]);
      painted += p[0] != 0;
    }
  EXPECT_GT(painted, 64 * 64 * 9 / 10);
}

TEST_F(SpriteBrushTest, FullInkPaintsTheSourceColourFlat) {
  // A fully dark brush paints c * 255 / 256 whatever was below.
  UseCustomBrush(0);
  const Bitmap src = Uniform(48, 48, RGB(40, 120, 240));
  Bitmap dst = Uniform(48, 48, clWhite);
  PaintBrushstrokes(ctx, src, dst, 16, 20, 1000, 1);
  const std::uint8_t* p = dst.ScanLine(24) + 24 * 3;
  EXPECT_EQ(p[2], 40 * 255 / 256);
  EXPECT_EQ(p[1], 120 * 255 / 256);
  EXPECT_EQ(p[0], 240 * 255 / 256);
}

TEST_F(SpriteBrushTest, RepeatsWhateverTheGeneratorHeldBefore) {
  UseOvalBrush();
  const Bitmap src = PhotoCrop("astronaut.png", 150, 60, 100, 80);
  Bitmap first = src, second = src;
  RandSeed = 12345;
  PaintBrushstrokes(ctx, src, first, 28, 199, 104, 1);
  RandSeed = 777;
  PaintBrushstrokes(ctx, src, second, 28, 199, 104, 1);
  EXPECT_TRUE(first.SamePixels(second));
  EXPECT_FALSE(first.SamePixels(src));
}

// Planned first and painted later without a look at the windows, the strokes are those of one call:
// the same canvas and the same generator state after the planning. Most of a hatching is white
// paper, and a square of it matches at once; the photograph's squares do not.
TEST_F(SpriteBrushTest, PlannedStrokesPaintedLaterAreThoseOfOneCall) {
  Bitmap hatching = Uniform(120, 90, clWhite);
  hatching.canvas().Pen.Color = RGB(60, 60, 60);
  hatching.canvas().Brush.Color = RGB(150, 150, 150);
  hatching.canvas().Ellipse(20, 15, 90, 70);
  const Bitmap sources[] = {hatching, PhotoCrop("coffee.png", 200, 100, 120, 90)};
  for (const Bitmap& src : sources) {
    Bitmap once = Uniform(120, 90, clWhite), later = Uniform(120, 90, clWhite);
    PaintBrushstrokes(ctx, src, once, 10, 100, 100, 2);
    const std::uint32_t after = RandSeed;
    PlannedBrushstrokes planned;
    {
      const Bitmap copy = src;  // the source may go once the strokes are planned
      ASSERT_TRUE(PlanBrushstrokes(ctx, copy, later, 10, 100, 100, 2, {}, planned));
    }
    EXPECT_EQ(RandSeed, after);
    EXPECT_TRUE(AllWhite(later));
    std::atomic<bool> stop{false};
    const int polls = host.application.polls;
    EXPECT_TRUE(planned.Paint(stop));
    EXPECT_EQ(host.application.polls, polls);
    EXPECT_TRUE(later.SamePixels(once));
    EXPECT_FALSE(AllWhite(later));

    Bitmap stopped = Uniform(120, 90, clWhite);
    ASSERT_TRUE(PlanBrushstrokes(ctx, src, stopped, 10, 100, 100, 2, {}, planned));
    stop = true;
    EXPECT_FALSE(planned.Paint(stop));
  }
  host.form2.CancelRequested = true;
  Bitmap dst = Uniform(120, 90, clWhite);
  PlannedBrushstrokes planned;
  EXPECT_FALSE(PlanBrushstrokes(ctx, hatching, dst, 10, 100, 100, 2, {}, planned));
}

TEST_F(SpriteBrushTest, CancelOnEntryChangesNothing) {
  const Bitmap src = PhotoCrop("coffee.png", 200, 100, 60, 40);
  Bitmap dst = src;
  host.form2.CancelRequested = true;
  RandSeed = 5;
  PaintBrushstrokes(ctx, src, dst, 16, 20, 161, 1);
  EXPECT_TRUE(dst.SamePixels(src));
  EXPECT_EQ(RandSeed, 5u);
}

TEST_F(SpriteBrushTest, TinyAndNarrowPicturesArePaintedWithoutFault) {
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 2}, {1, 7}, {7, 1}, {3, 2}, {20, 20}};
  for (auto [w, h] : sizes) {
    const Bitmap src = Uniform(w, h, RGB(90, 160, 30));
    Bitmap dst = Uniform(w, h, clWhite);
    PaintBrushstrokes(ctx, src, dst, 16, 100, 1000, 1);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    Bitmap expressiveSrc = src, expressiveDst = src;
    ExpressivePainting(ctx, expressiveSrc, expressiveDst);
    EXPECT_EQ(expressiveDst.Width(), w);
    EXPECT_EQ(expressiveDst.Height(), h);
  }
}

// The engine's progress belongs to its caller, whatever effect the window holds: a full run
// fills only the phases of the bar its plan names, and the preview shows the canvas and the
// progress line only when the plan asks for them.
TEST_F(SpriteBrushTest, ProgressFollowsThePlanNotTheChosenEffect) {
  host.form4.SetEffect(TEffectKind::PencilSketch1);
  const Bitmap src = PhotoCrop("coffee.png", 200, 100, 90, 70);
  struct Case {
    const char* name;
    BrushProgressPlan plan;
    int lowest, highest;  // the range of the bar's positions; lowest > highest for none at all
  } fullRuns[] = {
      {"no plan", {}, 1, 0},
      {"the first half", {.searchPass = 1, .restampPass = 2, .passes = 4}, 0, 50},
      {"the restamping alone", {.restampPass = 3, .passes = 4}, 50, 75},
  };
  for (const Case& c : fullRuns) {
    host.form1.Running = true;
    host.form1.progressPositions.clear();
    Bitmap dst = src;
    PaintBrushstrokes(ctx, src, dst, 16, 20, 161, 1, c.plan);
    EXPECT_EQ(host.form1.progressPositions.empty(), c.lowest > c.highest) << c.name;
    for (int p : host.form1.progressPositions) {
      EXPECT_GE(p, c.lowest) << c.name;
      EXPECT_LE(p, c.highest) << c.name;
    }
  }

  struct PreviewCase {
    const char* name;
    BrushProgressPlan plan;
    bool shown, line;
  } previews[] = {
      {"no plan", {}, false, false},
      {"canvas only", {.showInPreview = true}, true, false},
      {"canvas and line", {.showInPreview = true, .previewBar = true}, true, true},
  };
  host.form4.visible = true;
  for (const PreviewCase& c : previews) {
    host.form4.preview = Uniform(200, 200, clWhite);
    host.form4.previewRefreshes = 0;
    Bitmap dst = src;
    PaintBrushstrokes(ctx, src, dst, 16, 20, 161, 1, c.plan);
    EXPECT_EQ(host.form4.previewRefreshes > 0, c.shown) << c.name;
    EXPECT_EQ(PixelAt(host.form4.preview, 20, 199) == kPreviewProgressColor, c.line) << c.name;
  }
}

TEST_F(SpriteBrushTest, ExpressivePaintingTakesTheBusyFlagAndEndsItsProgress) {
  Bitmap src = PhotoCrop("coffee.png", 250, 150, 90, 60);
  Bitmap dst = src;
  host.form4.EffectIndex = 0;
  ExpressivePainting(ctx, src, dst);
  EXPECT_EQ(host.form4.EffectIndex, 20);
  EXPECT_TRUE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(host.form1.progressEnds, 1);
  // Pass 1 reports phases 1 and 2 of 4, the detail pass phases 3 and 4.
  bool secondHalf = false;
  for (int p : host.form1.progressPositions) {
    EXPECT_LE(p, 100);
    secondHalf = secondHalf || p > 50;
  }
  EXPECT_TRUE(secondHalf);
}

TEST_F(SpriteBrushTest, WithoutDetailsTheProgressStopsAtHalfway) {
  host.form4.SetSlots({50, 25, 70, 85, 0});
  Bitmap src = PhotoCrop("coffee.png", 250, 150, 90, 60);
  Bitmap dst = src;
  ExpressivePainting(ctx, src, dst);
  ASSERT_FALSE(host.form1.progressPositions.empty());
  for (int p : host.form1.progressPositions) EXPECT_LE(p, 50);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(SpriteBrushTest, InThePreviewTheBusyFlagStaysClear) {
  host.form4.visible = true;
  Bitmap src = PhotoCrop("coffee.png", 250, 150, 90, 60);
  Bitmap dst = src;
  ExpressivePainting(ctx, src, dst);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_GT(host.form4.previewRefreshes, 0);
}

TEST_F(SpriteBrushTest, CancelInTheFirstPassEndsTheDisplayAndKeepsTheCanvas) {
  // 18 rows: the contrast lift polls nothing, so the first poll is the engine's own.
  Bitmap src = PhotoCrop("coffee.png", 250, 150, 60, 18);
  Bitmap dst = src;
  const Bitmap before = dst;
  host.application.cancelAtPoll = 1;
  ExpressivePainting(ctx, src, dst);
  EXPECT_TRUE(dst.SamePixels(before));
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(SpriteBrushTest, ExpressivePaintingRepeatsAndLiftsTheGivenSource) {
  UseOvalBrush();
  const Bitmap photo = PhotoCrop("rocket.jpg", 260, 120, 110, 80);
  Bitmap src1 = photo, dst1 = photo, src2 = photo, dst2 = photo;
  RandSeed = 1;
  ExpressivePainting(ctx, src1, dst1);
  RandSeed = 99999;
  ExpressivePainting(ctx, src2, dst2);
  EXPECT_TRUE(dst1.SamePixels(dst2));
  EXPECT_TRUE(src1.SamePixels(src2));
  EXPECT_FALSE(src1.SamePixels(photo));  // the contrast lift works on the picture it is given
}

}  // namespace
