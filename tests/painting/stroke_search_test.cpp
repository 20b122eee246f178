#include "painting/stroke_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "effects/geometry.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Uniform;
using namespace limnara::painting4;

namespace {

TColor At(const Bitmap& b, int x, int y) { return test::PixelAt(b, x, y); }

Bitmap OpaqueBrush(int w, int h) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  b.Fill(clBlack);
  return b;
}

class Painting4Test : public test::HeadlessTest<> {
 protected:
  // What the full-run wrapper hands the routine: the result white at the source's size and
  // the two copies reduced to a seventh.
  void FullRun(const Bitmap& source, int tb1, int tb2, int tb5, int tb3, int tb4) {
    host.form1.source = source;
    host.form1.result = Uniform(source.Width(), source.Height(), clWhite);
    Bitmap s7(source.Width() / 7, source.Height() / 7), d7(s7.Width(), s7.Height());
    ResizeBilinear(source, s7);
    ResizeBilinear(source, d7);
    Painting4Strokes(ctx, s7, d7, tb1, tb2, tb5, tb3, tb4, 7, false, true);
  }

  // Every built-in brush an opaque black block: each stamp takes exactly the stroke's colour.
  void OpaqueBrushes() {
    using R = RepositoryPicture;
    for (R which : {R::Painting4Brush1, R::Painting4Brush2, R::Painting4Brush3})
      host.repository.Picture(which) = OpaqueBrush(40, 20);
  }
};

}  // namespace

TEST(Painting4ScheduleTest, DefaultSettings) {
  const int n = LastIteration(30);
  ASSERT_EQ(n, 121);
  int passes = 0;
  for (int i = 0; i <= n; ++i) passes += Passes(i, n);
  EXPECT_EQ(passes, 1404);

  // The scale of each iteration, and where it changes.
  int s = 7;
  std::vector<std::pair<int, int>> changes;
  for (int i = 0; i <= n; ++i) {
    const int next = WorkingScale(i, n, s);
    if (next != s) changes.emplace_back(i, next);
    s = next;
  }
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{0, 6}, {7, 5}, {26, 4}, {45, 3}, {65, 2}, {84, 1}}));

  EXPECT_EQ(Lengths(20, 80, 6).minLen, 4);
  EXPECT_EQ(Lengths(20, 80, 6).maxLen, 14);
  EXPECT_EQ(Lengths(20, 80, 1).minLen, 21);
  EXPECT_EQ(Lengths(20, 80, 1).maxLen, 81);

  EXPECT_EQ(Candidates(0, n, 30), 22);
  EXPECT_EQ(Candidates(30, n, 30), 25);
  EXPECT_EQ(Candidates(31, n, 30), 273);
  EXPECT_EQ(Candidates(121, n, 30), 362);

  EXPECT_EQ(PointsTried(0, n), 16);
  EXPECT_EQ(PointsTried(n, n), 66);
  EXPECT_EQ(Passes(0, n), 3);
  EXPECT_EQ(Passes(n, n), 21);
}

TEST(Painting4ScheduleTest, EdgeSettings) {
  // TB5 = 0: two iterations, at scale 6 and then 1, with 3 and 21 passes.
  ASSERT_EQ(LastIteration(0), 1);
  EXPECT_EQ(WorkingScale(0, 1, 7), 6);
  EXPECT_EQ(WorkingScale(1, 1, 6), 1);
  EXPECT_EQ(Passes(0, 1), 3);
  EXPECT_EQ(Passes(1, 1), 21);
  // The retouch brush's scale 1 never changes.
  EXPECT_EQ(WorkingScale(0, 121, 1), 1);

  // TB4 = 0: two candidates per pass all the way.
  for (int i = 0; i <= 121; ++i) EXPECT_EQ(Candidates(i, 121, 0), 2) << i;

  // TB1 above TB2: equal quotients stay equal, a greater one lifts the maximum above it.
  EXPECT_EQ(Lengths(21, 20, 6).minLen, 4);
  EXPECT_EQ(Lengths(21, 20, 6).maxLen, 4);
  EXPECT_EQ(Lengths(30, 20, 1).minLen, 31);
  EXPECT_EQ(Lengths(30, 20, 1).maxLen, 32);

  // The length: coarse strokes while i < N div 4 (at least a fifteenth of the target), then
  // shrinking towards MinLen.
  const BrushLengths l{4, 14};
  EXPECT_EQ(StrokeLength(29, 121, l, 90), 42);
  EXPECT_EQ(StrokeLength(29, 121, l, 900), 60);
  EXPECT_EQ(StrokeLength(30, 121, l, 900), 91 * 14 / 121 + 4);
  EXPECT_EQ(StrokeLength(121, 121, l, 900), 4);
}

TEST(Painting4ScheduleTest, PreviewIterationsFollowTheDisplayedArea) {
  EXPECT_EQ(PreviewLastIteration(121, 200, 200), 138);  // 1.1 x 121 + 5
  EXPECT_EQ(PreviewLastIteration(121, 400, 400), 38);
  // Halving the zoom quarters the displayed area: about four times the iterations.
  EXPECT_EQ(PreviewLastIteration(121, 1000, 800), 6 + 5);
  EXPECT_EQ(PreviewLastIteration(121, 500, 400), 26 + 5);
  // Tiny or empty sources count as 50 x 50.
  EXPECT_EQ(PreviewLastIteration(121, 10, 10), PreviewLastIteration(121, 50, 50));
  EXPECT_EQ(PreviewLastIteration(121, 0, 0), 2134);
}

TEST(DrawAngledRectTest, BoxAndFillAtZeroAndNinetyDegrees) {
  struct Case {
    double angle;
    TRect box;
  } cases[] = {{0, {15, 18, 25, 22}}, {90, {18, 15, 22, 25}}, {180, {15, 18, 25, 22}}};
  for (const Case& c : cases) {
    Bitmap b = Uniform(40, 40, clWhite);
    int l, t, r, bt;
    DrawAngledRect(20, 20, 10, 4, c.angle, b, RGB(1, 2, 3), RGB(9, 8, 7), l, t, r, bt);
    EXPECT_EQ((TRect{l, t, r, bt}), c.box) << c.angle;
    EXPECT_EQ(At(b, 20, 20), RGB(9, 8, 7)) << c.angle;  // inside: the brush
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (x < l || x > r || y < t || y > bt) {
          ASSERT_EQ(At(b, x, y), clWhite) << c.angle << " " << x << "," << y;
        }
  }
}

TEST(DrawAngledRectTest, TurnedBoxHoldsAllFourCorners) {
  Bitmap b = Uniform(60, 60, clWhite);
  int l, t, r, bt;
  DrawAngledRect(30, 30, 20, 6, 45, b, clBlack, clBlack, l, t, r, bt);
  // Corners at 30 -+ r cos(h + a) etc.: half-diagonal 10.44, spread over both axes alike.
  EXPECT_EQ(l, 30 - (r - 30));
  EXPECT_EQ(t, 30 - (bt - 30));
  EXPECT_EQ(r, 30 + 9);
  EXPECT_EQ(bt, 30 + 9);
}

TEST_F(Painting4Test, RefusesWhileAnotherRunHoldsTheBusyFlag) {
  host.form1.Running = true;
  host.form1.source = Uniform(70, 70, RGB(200, 10, 10));
  host.form1.result = Uniform(70, 70, clWhite);
  Bitmap src = Uniform(10, 10, RGB(200, 10, 10)), dst = Uniform(10, 10, RGB(1, 1, 1));
  RandSeed = 42;
  Painting4Strokes(ctx, src, dst, 20, 80, 1, 10, 2, 7, false);
  EXPECT_EQ(RandSeed, 42u);
  EXPECT_TRUE(dst.SamePixels(Uniform(10, 10, RGB(1, 1, 1))));
  EXPECT_TRUE(host.form1.result.SamePixels(Uniform(70, 70, clWhite)));
  EXPECT_TRUE(host.form1.caption.empty());
}

TEST_F(Painting4Test, WhiteSourceGainsNothingAndStaysWhite) {
  FullRun(Uniform(70, 56, clWhite), 20, 80, 2, 10, 3);
  EXPECT_TRUE(host.form1.result.SamePixels(Uniform(70, 56, clWhite)));
  EXPECT_TRUE(host.form1.Running);  // the caller clears it
  EXPECT_TRUE(test::IsElapsedTimeCaption(host.form1.caption))
      << host.form1.caption;
}

TEST_F(Painting4Test, StrokesTakeTheSourceColour) {
  // Opaque stamps, no blending (TB3 0): each pixel is either untouched or the source colour.
  OpaqueBrushes();
  const TColor red = RGB(200, 40, 40);
  FullRun(Uniform(84, 70, red), 20, 80, 2, 0, 3);
  int painted = 0;
  const Bitmap& r = host.form1.result;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const TColor c = At(r, x, y);
      ASSERT_TRUE(c == red || c == clWhite) << x << "," << y;
      painted += c == red;
    }
  EXPECT_GT(painted, r.Width() * r.Height() / 2);
}

TEST_F(Painting4Test, BlendingShowsTheOldPaintingThrough) {
  OpaqueBrushes();
  const TColor blue = RGB(0, 0, 255);
  FullRun(Uniform(84, 70, blue), 20, 80, 2, 100, 3);
  // A stroke of red and green 0 over a level v leaves (155 * 0 + 100 * v) div 255: starting
  // from white the levels run 255, 100, 39, 15, 5, 1, 0; blue stays 255 throughout.
  std::set<int> chain;
  for (int v = 255;; v = 100 * v / 255) {
    chain.insert(v);
    if (v == 0) break;
  }
  const Bitmap& r = host.form1.result;
  std::set<int> seen;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const TColor c = At(r, x, y);
      ASSERT_EQ(GetBValue(c), 255);
      ASSERT_EQ(GetRValue(c), GetGValue(c));
      ASSERT_TRUE(chain.count(GetRValue(c))) << GetRValue(c);
      seen.insert(GetRValue(c));
    }
  EXPECT_EQ(seen.count(255), 0u);  // the strokes cover everything
  EXPECT_GE(seen.size(), 2u);
}

TEST_F(Painting4Test, RepeatsWhateverTheGeneratorHeldBefore) {
  Bitmap source(91, 77);
  for (int y = 0; y < source.Height(); ++y)
    for (int x = 0; x < source.Width(); ++x) {
      std::uint8_t* p = source.ScanLine(y) + x * 3;
      p[0] = static_cast<std::uint8_t>(x * 3);
      p[1] = static_cast<std::uint8_t>(y * 3);
      p[2] = static_cast<std::uint8_t>((x * y) % 256);
    }
  RandSeed = 1;
  FullRun(source, 20, 80, 2, 10, 4);
  const Bitmap first = host.form1.result;
  RandSeed = 0xDEADBEEF;
  host.form1.Running = false;
  FullRun(source, 20, 80, 2, 10, 4);
  EXPECT_TRUE(host.form1.result.SamePixels(first));
  EXPECT_FALSE(first.SamePixels(Uniform(91, 77, clWhite)));
}

// The painting goes into the result pane on the way only for a display that shows it; the
// finished run's result is the same either way.
TEST_F(Painting4Test, TheResultIsTheSameWhetherOrNotTheWayThereIsShown) {
  const Bitmap source = test::PhotoCrop(200, 120, 84, 70);
  Bitmap results[2];
  for (const bool due : {true, false}) {
    host.form1.partialResultDue = due;
    host.form1.Running = false;
    host.form1.resultRefreshes = 0;
    FullRun(source, 20, 80, 2, 10, 3);
    results[due] = host.form1.result;
    EXPECT_EQ(host.form1.resultRefreshes > 1, due);
  }
  EXPECT_TRUE(results[0].SamePixels(results[1]));
  EXPECT_FALSE(results[0].SamePixels(Uniform(84, 70, clWhite)));
}

TEST_F(Painting4Test, CancelKeepsThePartialPaintingAndClearsTheBusyFlag) {
  host.application.cancelAtPoll = 40;
  FullRun(Uniform(70, 70, RGB(10, 200, 10)), 20, 80, 2, 10, 3);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_TRUE(host.form1.caption.empty());
  EXPECT_EQ(host.application.polls, 40);  // nothing polls after the request is seen
}

TEST_F(Painting4Test, RetouchPatchReceivesThePainting) {
  host.form1.Running = true;
  host.form1.RetouchMode = true;
  host.form1.source = Uniform(300, 300, RGB(30, 60, 90));
  Bitmap patch = Uniform(24, 24, RGB(30, 60, 90)), target(24, 24);
  OpaqueBrushes();
  Painting4Strokes(ctx, patch, target, 20, 80, 1, 0, 2, 1, true);
  // No stroke gains over a model that has become this very painting; the patch is painted.
  ASSERT_EQ(target.Width(), 24);
  ASSERT_EQ(target.Height(), 24);
  int painted = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) painted += At(target, x, y) == RGB(30, 60, 90);
  EXPECT_GT(painted, 24 * 24 / 2);
  EXPECT_TRUE(host.form1.caption.empty());
}

TEST_F(Painting4Test, TinyPicturesPaintWhatFitsAndNeverReadOutside) {
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {6, 40}, {7, 7}, {20, 3}, {21, 21}}) {
    host.form1.Running = false;
    FullRun(Uniform(w, h, RGB(250, 0, 0)), 20, 80, 0, 10, 1);
    EXPECT_EQ(host.form1.result.Width(), w);
    EXPECT_EQ(host.form1.result.Height(), h);
  }
}
