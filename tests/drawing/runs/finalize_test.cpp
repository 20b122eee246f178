#include "drawing/runs/finalize.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/runs/effect_runs.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Numbered;

namespace {

constexpr TColor kFill = RGB(10, 0, 30);
constexpr TColor kLine = RGB(250, 240, 5);

class FinalizeTest : public test::HeadlessTest<> {
 protected:
  FrameSettings frame;
  int stamps = 0;

  void SetUp() override {
    host.form4.FrameFillColor = kFill;
    host.form4.FrameLineColor = kLine;
    frame.addFrame = true;
  }
  // The source, and a result drawn at `grow` pixels more on each side (a routine's own margin).
  void Start(int w, int h, int grow = 0) {
    host.form1.source = Numbered(w, h);
    host.form1.result = Bitmap(w + 2 * grow, h + 2 * grow);
    host.form1.result.Fill(RGB(1, 2, 3));
    host.form1.result.canvas().BitBlt(grow, grow, w, h, host.form1.source, 0, 0);
    host.form1.Running = true;
  }
  void Run(bool withText = false) {
    Finalize(ctx, frame, withText ? TextStamp([this] {
      ++stamps;
      // The text lands on the finished picture, whose size is already recorded.
      EXPECT_EQ(host.form1.ResultWidth, host.form1.result.Width());
      EXPECT_FALSE(host.form1.Running);
    })
                                  : TextStamp());
  }
  TColor At(int x, int y) const { return host.form1.result.canvas().Pixel(x, y); }
  TColor Source(int x, int y) const { return host.form1.source.canvas().Pixel(x, y); }
};

TEST_F(FinalizeTest, WithoutFrameTheResultIsCutToTheSourceAroundItsCentre) {
  frame.addFrame = false;
  frame.style = kBrushstrokeFrame;  // ignored without the tick
  Start(40, 30, 7);
  Run(true);
  ASSERT_EQ(host.form1.result.Width(), 40);
  ASSERT_EQ(host.form1.result.Height(), 30);
  EXPECT_TRUE(host.form1.result.SamePixels(host.form1.source));
  EXPECT_EQ(host.form1.ResultWidth, 40);
  EXPECT_EQ(host.form1.ResultHeight, 30);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_TRUE(host.form1.ShowParamsAgain);
  EXPECT_EQ(stamps, 1);
}

TEST_F(FinalizeTest, AResultOfTheSourceSizeStaysAsItIsAndTheBatchKeepsTheWindowAway) {
  frame.addFrame = false;
  host.form2.visible = true;
  Start(33, 21);
  const Bitmap before = host.form1.result;
  Run();
  EXPECT_TRUE(host.form1.result.SamePixels(before));
  EXPECT_FALSE(host.form1.ShowParamsAgain);
}

TEST_F(FinalizeTest, AResultOfTheSourceSizeInFourChannelsComesOutInThree) {
  frame.addFrame = false;
  Start(33, 21);
  host.form1.result.SetPixelFormat(PixelFormat::pf32bit);
  Run();
  EXPECT_EQ(host.form1.result.Format(), PixelFormat::pf24bit);
  EXPECT_TRUE(host.form1.result.SamePixels(host.form1.source));
}

TEST_F(FinalizeTest, MatOfAnEvenMarginCoversThePicturesTwoOuterRowsAndColumns) {
  frame.style = kSolidFrame;
  frame.margin = 150;
  Start(40, 30, 3);
  Run();
  const Bitmap& r = host.form1.result;
  ASSERT_EQ(r.Width(), 190);
  ASSERT_EQ(r.Height(), 180);
  EXPECT_EQ(host.form1.ResultWidth, 190);
  // The picture sits 75 pixels in from each edge; its two outer rings are fill-coloured.
  for (int k : {0, 1}) {
    EXPECT_EQ(At(75 + k, 90), kFill);
    EXPECT_EQ(At(114 - k, 90), kFill);
    EXPECT_EQ(At(90, 75 + k), kFill);
    EXPECT_EQ(At(90, 104 - k), kFill);
  }
  EXPECT_EQ(At(77, 77), Source(2, 2));
  EXPECT_EQ(At(112, 102), Source(37, 27));
  EXPECT_EQ(At(74, 90), kFill);
  EXPECT_EQ(At(0, 0), kFill);
  EXPECT_EQ(At(189, 179), kFill);
}

TEST_F(FinalizeTest, OddMarginPutsThePictureOnePixelNearerTheTopLeft) {
  frame.style = kSolidFrame;
  frame.margin = 151;
  Start(40, 30);
  Run();
  ASSERT_EQ(host.form1.result.Width(), 191);
  ASSERT_EQ(host.form1.result.Height(), 181);
  // 75 from the left and top, 76 from the right and bottom: columns 75 .. 114.
  EXPECT_EQ(At(77, 77), Source(2, 2));
  EXPECT_EQ(At(113, 103), Source(38, 28));
  // The lines at W - f - 1 and W - f - 2 fall on the mat and on the picture's last column.
  EXPECT_EQ(At(114, 90), kFill);
  EXPECT_EQ(At(104, 90), Source(29, 15));
  EXPECT_EQ(At(90, 104), kFill);
}

TEST_F(FinalizeTest, LinedFrameDrawsOneLineInTheMat) {
  frame.style = kLinedFrame;
  frame.margin = 150;
  Start(40, 30);
  Run();
  const int w = 190, h = 180;
  // At 72 pixels from each outer edge, three pixels outside the picture's first column.
  for (int y : {72, 100, h - 73}) {
    EXPECT_EQ(At(72, y), kLine);
    EXPECT_EQ(At(w - 73, y), kLine);
  }
  for (int x : {72, 95, w - 73}) {
    EXPECT_EQ(At(x, 72), kLine);
    EXPECT_EQ(At(x, h - 73), kLine);
  }
  EXPECT_EQ(At(71, 100), kFill);
  EXPECT_EQ(At(73, 100), kFill);
  EXPECT_EQ(At(74, 100), kFill);
  EXPECT_EQ(At(w - 72, 100), kFill);
}

TEST_F(FinalizeTest, LinedFrameOfSmallMargins) {
  frame.style = kLinedFrame;
  Start(20, 10);
  // Margin 4: the line runs along the outer border.
  frame.margin = 4;
  Run();
  EXPECT_EQ(At(0, 5), kLine);
  EXPECT_EQ(At(23, 5), kLine);
  EXPECT_EQ(At(10, 13), kLine);
  // Margins 1 to 3: no line to be seen.
  for (int margin : {1, 2, 3}) {
    SCOPED_TRACE(margin);
    Start(20, 10);
    frame.margin = margin;
    Run();
    const Bitmap& r = host.form1.result;
    for (int y = 0; y < r.Height(); ++y)
      for (int x = 0; x < r.Width(); ++x) ASSERT_NE(At(x, y), kLine) << x << ", " << y;
  }
}

TEST_F(FinalizeTest, MarginZeroOnlyCuts) {
  for (int style : {kSolidFrame, kLinedFrame}) {
    frame.style = style;
    frame.margin = 0;
    Start(25, 17, 4);
    Run();
    EXPECT_TRUE(host.form1.result.SamePixels(host.form1.source));
  }
}

TEST_F(FinalizeTest, CancelledRunGetsNoFrameAndNoText) {
  frame.style = kSolidFrame;
  Start(40, 30, 5);
  const Bitmap drawn = host.form1.result;
  host.form2.CancelRequested = true;
  const int ends = host.form1.progressEnds;
  Run(true);
  EXPECT_TRUE(host.form1.result.SamePixels(drawn));
  EXPECT_EQ(host.form1.ResultWidth, 40);
  EXPECT_EQ(host.form1.ResultHeight, 30);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.ShowParamsAgain);
  EXPECT_GT(host.form1.progressEnds, ends);
  EXPECT_EQ(stamps, 0);
}

TEST_F(FinalizeTest, TriptychAddsItsOwnMarginWithoutAMat) {
  frame.style = kTriptychFrame;
  frame.margin = 150;
  frame.panelDistance = 75;
  Start(300, 200, 6);
  Run(true);
  ASSERT_EQ(host.form1.result.Width(), 599);
  ASSERT_EQ(host.form1.result.Height(), 350);
  EXPECT_EQ(host.form1.ResultWidth, 599);
  for (int k = 0; k < 3; ++k) {
    const int x0 = 75 + k * 175;
    // Inside the shading, each panel is its third of the picture, unscaled.
    EXPECT_EQ(At(x0 + 20, 75 + 20), Source(k * 100 + 20, 20));
    EXPECT_EQ(At(x0 + 99, 75 + 198), Source(k * 100 + 99, 198));
    // The panel's bottom row stays fill-coloured, and so does the gap after the panel.
    EXPECT_EQ(At(x0 + 50, 75 + 199), kFill);
    EXPECT_EQ(At(x0 + 100, 150), kFill);
  }
  EXPECT_EQ(At(74, 150), kFill);
  EXPECT_EQ(stamps, 1);
}

TEST_F(FinalizeTest, PictureFramesShadeThePictureAndTheMatAndTakeTheFramesSize) {
  frame.style = kRealisticFrame;
  frame.margin = 20;
  frame.realisticPicture = 1;
  Start(160, 120);
  Run();
  const Bitmap& r = host.form1.result;
  EXPECT_GT(r.Width(), 180);
  EXPECT_GT(r.Height(), 140);
  EXPECT_EQ(host.form1.ResultWidth, r.Width());
  EXPECT_EQ(host.form1.ResultHeight, r.Height());
}

TEST_F(FinalizeTest, BrushstrokeFrameRepeatsAndLeavesTheMiddleAlone) {
  frame.style = kBrushstrokeFrame;
  frame.margin = 40;
  auto run = [&] {
    host.form1.source = test::PhotoCrop(200, 150, 120, 90);
    host.form1.result = host.form1.source;
    host.form1.Running = true;
    RandSeed = 12345;
    Run();
    return host.form1.result;
  };
  const Bitmap first = run();
  RandSeed = 999;
  const Bitmap second = run();
  EXPECT_TRUE(first.SamePixels(second));
  ASSERT_EQ(first.Width(), 160);
  ASSERT_EQ(first.Height(), 130);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.QuietRun);
  // Bands of 40: strokes and blend reach 20 + 20 pixels in, the middle is the picture.
  for (int y = 41; y < 89; ++y)
    for (int x = 41; x < 119; ++x) ASSERT_EQ(first.canvas().Pixel(x, y), host.form1.source.canvas().Pixel(x - 20, y - 20));
}

TEST_F(FinalizeTest, BrushstrokeBandsWithoutStrokesAreFillColouredWithASoftInnerEdge) {
  // With the drawing-parameters window visible and the run quiet the strokes are not drawn:
  // the bands keep the fill colour, and the blend can be worked out.
  host.form4.visible = true;
  frame.style = kBrushstrokeFrame;
  frame.margin = 150;
  host.form1.source = Bitmap(300, 260);
  host.form1.source.Fill(RGB(200, 100, 60));
  host.form1.result = host.form1.source;
  host.form4.FrameFillColor = RGB(0, 0, 0);
  Run();
  const Bitmap& r = host.form1.result;
  ASSERT_EQ(r.Width(), 450);
  ASSERT_EQ(r.Height(), 410);
  const int mid = 225;
  // Top: rows 0 .. 76 strokes, 77 .. 94 blend with d = r - 75, picture from row 95.
  EXPECT_EQ(At(mid, 76), RGB(0, 0, 0));
  EXPECT_EQ(At(mid, 77), RGB(200 * 10 / 100, 100 * 10 / 100, 60 * 10 / 100));
  EXPECT_EQ(At(mid, 94), RGB(200 * 95 / 100, 100 * 95 / 100, 60 * 95 / 100));
  EXPECT_EQ(At(mid, 95), RGB(200, 100, 60));
  // Bottom: the last 75 rows strokes, the 19 above them a blend.
  EXPECT_EQ(At(mid, 410 - 75), RGB(0, 0, 0));
  // (rows 333 and 334 are the picture's last two, under the edge lines)
  EXPECT_EQ(At(mid, 332), RGB(200 * 15 / 100, 100 * 15 / 100, 60 * 15 / 100));
  EXPECT_EQ(At(mid, 410 - 94), RGB(200 * 95 / 100, 100 * 95 / 100, 60 * 95 / 100));
  EXPECT_EQ(At(mid, 410 - 95), RGB(200, 100, 60));
  // Columns likewise.
  EXPECT_EQ(At(76, 205), RGB(0, 0, 0));
  EXPECT_EQ(At(95, 205), RGB(200, 100, 60));
  EXPECT_EQ(At(450 - 75, 205), RGB(0, 0, 0));
  EXPECT_EQ(At(450 - 95, 205), RGB(200, 100, 60));
}

TEST_F(FinalizeTest, BrushstrokeBandsOfMarginZeroAreTenPixels) {
  host.form4.visible = true;
  frame.style = kBrushstrokeFrame;
  frame.margin = 0;
  host.form1.source = Bitmap(60, 40);
  host.form1.source.Fill(RGB(100, 100, 100));
  host.form1.result = host.form1.source;
  host.form4.FrameFillColor = RGB(0, 0, 0);
  Run();
  ASSERT_EQ(host.form1.result.Width(), 60);
  // h = 5: rows 0 .. 6 strokes, 7 .. 9 a blend cut short by the band's end.
  EXPECT_EQ(At(30, 6), RGB(0, 0, 0));
  EXPECT_EQ(At(30, 7), RGB(10, 10, 10));
  EXPECT_EQ(At(30, 9), RGB(20, 20, 20));
  EXPECT_EQ(At(30, 10), RGB(100, 100, 100));
}

TEST(InnerShadowTest, ShadesTheTopAndLeftEdgesAndSoftensTheCorner) {
  Bitmap b(30, 30);
  b.Fill(RGB(200, 200, 200));
  ApplyInnerShadow(b);
  auto grey = [&](int x, int y) { return GetRValue(b.canvas().Pixel(x, y)); };
  // The corner block's outer ring keeps the shading as it is.
  EXPECT_EQ(grey(0, 0), 120);
  EXPECT_EQ(grey(5, 0), 120);
  EXPECT_EQ(grey(0, 5), 120);
  EXPECT_EQ(grey(9, 3), 144);
  // Inside it the 3 x 3 mean of the shaded values: 152 x 5, 160 x 3 and 168, divided by 9.
  EXPECT_EQ(grey(5, 5), 156);
  // Beyond the corner the plain shading, 8 less per pixel inward, gone at 10.
  EXPECT_EQ(grey(20, 3), 144);
  EXPECT_EQ(grey(3, 20), 144);
  EXPECT_EQ(grey(20, 10), 200);
  EXPECT_EQ(grey(15, 15), 200);
}

TEST(BenchFrameHookTest, RunsTheWholeWrapperIntoAFrame) {
  HeadlessHost host;
  EffectContext& ctx = host.Context();
  FrameSettings frame;
  frame.addFrame = true;
  frame.style = kSolidFrame;
  frame.margin = 30;
  host.form1.finalizeHook = [&](EffectContext& c) { Finalize(c, frame, {}); };
  host.form1.source = Numbered(80, 60);
  host.form1.result = host.form1.source;
  host.form4.EffectIndex = 14;  // frame, texture and text only
  host.form4.SetSlots(ParamDefaults(14));
  ASSERT_TRUE(RunEffectWrapper(ctx, 14));
  EXPECT_EQ(host.form1.result.Width(), 110);
  EXPECT_EQ(host.form1.result.Height(), 90);
}

}  // namespace
