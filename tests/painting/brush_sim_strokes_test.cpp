/*
 * Checks the stroke painter from its parts up to whole runs: stamping one brush, the field of edge
 * strengths and directions, then PaintBrushSimStrokes on a host without windows. Expected values
 * of the first two are worked out by hand, while the runs are compared with each other or with
 * loose limits. RandSeed is global and feeds the random directions, so tests set it wherever the
 * draws matter. Running on form1 selects the main display and is set again before each repeated
 * run; with it off and form4 visible, the preview is drawn instead.
 */
#include "painting/brush_sim_strokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::PixelAt;
using test::Uniform;

namespace {

// The brush must be 32-bit: four bytes per pixel in the order blue, green, red, alpha.
void SetBrushPixel(Bitmap& brush, int x, int y, TColor c, int alpha) {
  std::uint8_t* p = brush.ScanLine(y) + x * 4;
  p[0] = static_cast<std::uint8_t>(GetBValue(c));
  p[1] = static_cast<std::uint8_t>(GetGValue(c));
  p[2] = static_cast<std::uint8_t>(GetRValue(c));
  p[3] = static_cast<std::uint8_t>(alpha);
}

TEST(BrushSimStamp, BlendsByAlphaThenByOpacityAndClips) {
  Bitmap canvas = Uniform(3, 3, RGB(100, 100, 100));
  Bitmap brush(2, 2, PixelFormat::pf32bit);
  SetBrushPixel(brush, 0, 0, RGB(200, 200, 200), 128);  // lands off the canvas
  SetBrushPixel(brush, 1, 0, RGB(200, 0, 200), 128);
  SetBrushPixel(brush, 0, 1, RGB(0, 0, 0), 255);
  SetBrushPixel(brush, 1, 1, RGB(0, 0, 0), 0);
  // The offset of -1 leaves only the brush's right column on the canvas, at (0, 1) and (0, 2).
  StampBrush(canvas, brush, -1, 1, 100);
  // (127 x 100 + 200 x 128) div 255 = 150, then (155 x 100 + 100 x 150) div 255 = 119;
  // green: (127 x 100) div 255 = 49, then (15500 + 4900) div 255 = 80.
  EXPECT_EQ(PixelAt(canvas, 0, 1), RGB(119, 80, 119));
  EXPECT_EQ(PixelAt(canvas, 0, 2), RGB(100, 100, 100)) << "alpha 0 leaves the canvas alone";
  EXPECT_EQ(PixelAt(canvas, 1, 1), RGB(100, 100, 100));
  EXPECT_EQ(PixelAt(canvas, 0, 0), RGB(100, 100, 100));
  // The opaque black pixel lands on (1, 2) and the one with alpha 0 on (2, 2), which therefore
  // still holds 100 for the next stamp.
  StampBrush(canvas, brush, 1, 1, 100);
  EXPECT_EQ(PixelAt(canvas, 1, 2), RGB(60, 60, 60)) << "opaque black: 15500 div 255";
  EXPECT_EQ(PixelAt(canvas, 2, 2), RGB(100, 100, 100));
  // Now the brush's lower row falls below the canvas, and its top right pixel lands on (2, 2).
  StampBrush(canvas, brush, 1, 2, 255);
  EXPECT_EQ(PixelAt(canvas, 2, 2), RGB(150, 49, 150)) << "full opacity takes the alpha blend";
}

TEST(BrushSimGradient, StrengthAndDirectionFromTheLargestChannel) {
  // Columns 0 and 1 black, 2 to 4 white.
  Bitmap src = Uniform(5, 4, clWhite);
  src.canvas().Brush.Color = clBlack;
  // The right and bottom edges are exclusive, so columns 0 and 1 are filled.
  src.canvas().FillRect({0, 0, 2, 4});
  RandSeed = 1000;
  const GradientField field = ComputeGradientField(src);
  // Kept now, because RandSeed is reset below to replay the draws.
  const std::uint32_t seedAfter = RandSeed;
  ASSERT_EQ(field.width, 5);
  ASSERT_EQ(field.height, 4);
  // Gx = 16 x (0 - 255) on every channel, Gy = 0.
  const float edge = static_cast<float>(static_cast<double>(std::atan2(0.0f, -4080.0f)) + 1.5707);
  for (int y : {1, 2})
    for (int x : {1, 2}) {
      // Columns 1 and 2 both have black on their left and white on their right. 4080 / 32 is
      // 127.5, cut to 127.
      EXPECT_EQ(field.At(x, y).Magnitude, 127);
      EXPECT_EQ(field.At(x, y).Angle, edge);
    }
  // Flat pixels draw their directions in row order.
  RandSeed = 1000;
  // Only (3, 1) and (3, 2) are flat and inside the border, so these two draws should be all that
  // the field made.
  const float first = static_cast<float>(Random(628) / 1000.0);
  const float second = static_cast<float>(Random(628) / 1000.0);
  // Equal seeds show that neither the edge pixels nor the border drew a number. An extra draw
  // would shift the direction of every flat pixel after it.
  EXPECT_EQ(RandSeed, seedAfter);
  EXPECT_EQ(field.At(3, 1).Magnitude, 0);
  EXPECT_EQ(field.At(3, 1).Angle, first);
  EXPECT_EQ(field.At(3, 2).Angle, second);
  // The border has no full set of neighbours. It gets strength 0 and angle 0, not a random
  // direction.
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(field.At(x, 0).Magnitude, 0);
    EXPECT_EQ(field.At(x, 0).Angle, 0.0f);
    EXPECT_EQ(field.At(x, 3).Angle, 0.0f);
  }
  EXPECT_EQ(field.At(0, 1).Angle, 0.0f);
  EXPECT_EQ(field.At(4, 2).Angle, 0.0f);
}

TEST(BrushSimGradient, LargestChannelIsTakenBySign) {
  // Red rises by 250 to the right (Gx -4000), blue falls by 100 (Gx +1600): blue wins.
  Bitmap src(3, 3);
  for (int y = 0; y < 3; ++y) {
    src.canvas().SetPixel(0, y, RGB(0, 0, 100));
    src.canvas().SetPixel(1, y, RGB(0, 0, 100));
    src.canvas().SetPixel(2, y, RGB(250, 0, 0));
  }
  const GradientField field = ComputeGradientField(src);
  // 1600 / 32 = 50. Choosing by absolute size would take red's -4000 instead, giving 125 and the
  // opposite direction.
  EXPECT_EQ(field.At(1, 1).Magnitude, 50);
  EXPECT_EQ(field.At(1, 1).Angle,
            static_cast<float>(static_cast<double>(std::atan2(0.0f, 1600.0f)) + 1.5707));
}

class BrushSimStrokesTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.EffectIndex = 5;
    host.form1.Running = true;
  }
  // The tests here all use these same settings and pass an empty dst, which the painter sizes to
  // the source.
  void Run(const Bitmap& src, Bitmap& dst, int tb4 = 135) {
    PaintBrushSimStrokes(ctx, src, dst, 135, 80, 25, 135, tb4);
  }
};

TEST_F(BrushSimStrokesTest, RepeatsWhateverTheGeneratorHeldBefore) {
  const Bitmap src = PhotoCrop("astronaut.png", 180, 60, 120, 90);
  Bitmap a, b;
  RandSeed = 12;
  Run(src, a);
  // A very different seed from the first run. Equal paintings mean that the painter sets the
  // generator itself before drawing from it.
  RandSeed = 0xCAFEF00D;
  host.form1.Running = true;
  Run(src, b);
  ASSERT_EQ(a.Width(), 120);
  ASSERT_EQ(a.Height(), 90);
  EXPECT_TRUE(a.SamePixels(b));
  // The painting follows the photograph: far closer to it than a white canvas is.
  std::int64_t painted = 0, white = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120 * 3; ++x) {
      const int s = src.ScanLine(y)[x];
      painted += std::abs(a.ScanLine(y)[x] - s);
      white += 255 - s;
    }
  // The total error must be under a third of what a blank white canvas would have.
  EXPECT_LT(painted * 3, white);
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(BrushSimStrokesTest, PaintsAndReportsAlikeWhetherOrNotTheResultPaneShows) {
  // Large enough for rounds of strokes to fill up, so that later attempts are planned while a
  // round is laid, across progress displays, when no display shows the painting.
  const Bitmap src = PhotoCrop("coffee.png", 120, 60, 200, 150);
  Bitmap shown, unseen;
  Run(src, shown);
  // Copied before the host's records are cleared for the second run.
  const std::vector<int> shownProgress = host.form1.progressPositions;
  const int shownRefreshes = host.form1.resultRefreshes;
  host.form1.progressPositions.clear();
  host.form1.resultRefreshes = 0;
  // With no partial result due, the second run has no reason to refresh the pane, yet it must
  // paint and report the same.
  host.form1.partialResultDue = false;
  host.form1.Running = true;
  Run(src, unseen);
  EXPECT_TRUE(shown.SamePixels(unseen));
  EXPECT_EQ(host.form1.progressPositions, shownProgress);
  // Without this the test could pass with no display in either run.
  EXPECT_GT(shownRefreshes, 0);
  EXPECT_EQ(host.form1.resultRefreshes, 0);
}

TEST_F(BrushSimStrokesTest, EachDisplayShowsThePaintingAsOneThreadLeavesIt) {
  // With more threads the strokes after a display are planned while the round before it is
  // laid; none of them may reach the painting the display shows.
  const Bitmap src = PhotoCrop("coffee.png", 120, 60, 200, 150);
  auto displays = [&](int threads) {
    std::vector<Bitmap> shown;
    // Copies the result at each refresh, since the painter goes on changing it afterwards.
    host.form1.refreshHook = [&] { shown.push_back(host.form1.result); };
    // Both runs start from the same black result, so nothing left by the first can show up in the
    // second.
    host.form1.result = Uniform(src.Width(), src.Height(), clBlack);
    host.form1.Running = true;
    SetThreadCount(threads);
    Bitmap dst;
    RandSeed = 12;
    Run(src, dst);
    SetThreadCount(0);
    // The hook holds a reference to the local list, so it has to be removed before the lambda
    // returns.
    host.form1.refreshHook = nullptr;
    return shown;
  };
  const std::vector<Bitmap> alone = displays(1), shared = displays(8);
  ASSERT_GT(alone.size(), 2u);
  // The counts must agree before the loop, which indexes both lists.
  ASSERT_EQ(shared.size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i) EXPECT_TRUE(shared[i].SamePixels(alone[i])) << "display " << i;
}

TEST_F(BrushSimStrokesTest, WhiteSourceStaysGreyAndLight) {
  // Every stroke colour is white plus the same noise on the three channels.
  const Bitmap src = Uniform(50, 40, clWhite);
  Bitmap dst;
  Run(src, dst);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) {
      const TColor c = PixelAt(dst, x, y);
      // Noise drawn separately for each channel would tint the white and fail here.
      ASSERT_EQ(GetRValue(c), GetGValue(c));
      ASSERT_EQ(GetRValue(c), GetBValue(c));
      ASSERT_GE(GetRValue(c), 200);
    }
}

TEST_F(BrushSimStrokesTest, PreviewDrawsItsProgressLineAndLeavesTheMainDisplay) {
  // Overrides the fixture's setting to take the preview path.
  host.form1.Running = false;
  host.form4.visible = true;
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 40, 30);
  Bitmap dst;
  Run(src, dst);
  // The main display must not even be started.
  EXPECT_EQ(host.form1.progressBegins, 0);
  for (int x : {0, 100, 199}) {
    EXPECT_EQ(PixelAt(host.form4.preview, x, 198), RGB(0x80, 0xBE, 0xFF));
    EXPECT_EQ(PixelAt(host.form4.preview, x, 199), RGB(0x80, 0xBE, 0xFF));
  }
  EXPECT_NE(PixelAt(host.form4.preview, 100, 100), clWhite) << "the canvas was shown every tenth pass";
}

TEST_F(BrushSimStrokesTest, CancelEndsTheProgressAndSkipsTheFinish) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 60, 45);
  Bitmap dst;
  // The first time the painter asks whether to stop, the answer is yes.
  host.application.cancelAtPoll = 1;
  Run(src, dst);
  EXPECT_FALSE(host.form1.displayRunning);
  // At least one, since ending the progress more than once is allowed.
  EXPECT_GE(host.form1.progressEnds, 1);
  EXPECT_EQ(PixelAt(dst, 30, 20), clWhite) << "cancelled before the underpainting was laid";
}

TEST_F(BrushSimStrokesTest, TinyPicturesKeepTheirSize) {
  // Widths or heights below 3 have no pixel inside the border, 3 by 3 has just one, and 0 by 0 has
  // no pixels at all.
  const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 3}, {5, 2}, {1, 30}, {0, 0}};
  for (auto [w, h] : sizes) {
    Bitmap src(w, h);
    // The largest x is 4 and the largest y is 29, so red stays at or below 66 and green at or
    // above 55.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) src.canvas().SetPixel(x, y, RGB(30 + 9 * x, 200 - 5 * y, 90));
    Bitmap dst;
    Run(src, dst);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}

}  // namespace
