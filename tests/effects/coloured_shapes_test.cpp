/*
 * Runs the squares and circles routines through one shared set of checks on a headless host, and
 * checks their attempt count against worked numbers. Each full run goes through the fixture's Run,
 * which resets the host state and the random seed before calling the routine under test. Preview
 * checks call the routine directly, with the form visible and Running mostly cleared, because Run
 * would set Running again. Results are judged by the colours left in Dst and by what the host
 * recorded: progress, slider moves, preview refreshes and the result pane.
 */
#include "effects/coloured_shapes.h"

#include <gtest/gtest.h>

#include <set>

#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;

namespace {

std::set<TColor> Colours(const Bitmap& b) {
  std::set<TColor> seen;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) seen.insert(b.canvas().Pixel(x, y));
  return seen;
}

using Routine = void (*)(EffectContext&, const Bitmap&, Bitmap&);

// The slots are in the order TB1, TB2, TB5, TB3, TB4, so 15 and 180 here are TB3 and TB4. They
// give the smallest size 15 / 5 + 2 = 5 and the largest 180 / 5 + 3 = 39.
struct ShapesTest : test::HeadlessTest<::testing::TestWithParam<Routine>> {
  void SetUp() override {
    host.form4.SetSlots({65, 100, 55, 15, 180});
    host.form1.Running = true;
  }
  // A full run as the wrapper makes it: a black Dst, the source in the main window.
  Bitmap Run(const Bitmap& src, std::uint32_t seed) {
    host.form1.source = src;
    // A normal end clears Running and a cancelled one leaves its request set, so both are put back
    // before a second run in the same test.
    host.form1.Running = true;
    host.form2.CancelRequested = false;
    Bitmap dst = Uniform(src.Width(), src.Height(), clBlack);
    RandSeed = seed;
    GetParam()(ctx, src, dst);
    return dst;
  }
};

}  // namespace

// Integer division truncates at each step, so the order matters: area / s², / levels, * TB2 / 255,
// * 300 + 1, then the cap. For 4000 x 3000 at size 5 that is 480000, 13714, 5378 and 1613401, cut
// to 100000.
TEST(ShapeAttemptCountTest, WorkedValues) {
  struct Case {
    int w, h, s, levels, tb2;
    bool running;
    int n;
  };
  const Case cases[] = {
      {200, 200, 39, 35, 100, false, 3},       // 40000/1521 = 26, /35 = 0: one attempt, tripled
      {200, 200, 5, 35, 100, false, 5101},     // 1600/35 = 45, *100/255 = 17, *300 + 1: not tripled
      {120, 90, 10, 2, 0, true, 1},            // TB2 = 0: two attempts a level in a full run
      {120, 90, 10, 2, 0, false, 3},           // and four in the preview
      {4000, 3000, 39, 35, 100, true, 26401},  // 7889/35 = 225, *100/255 = 88
      {4000, 3000, 5, 35, 100, true, 100000},  // capped
      // 20000 x 15000 at size 2 over 2 levels asks for 37,500,000 * 300 attempts, far past
      // 32 bits: still the cap.
      {20000, 15000, 2, 2, 255, true, 100000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShapeAttemptCount(c.w, c.h, c.s, c.levels, c.tb2, c.running), c.n) << c.w << "x" << c.h << " s " << c.s;
}

TEST_P(ShapesTest, UniformSourceGivesOnlyItsColourTheOutlineOrWhite) {
  host.form4.SetSlots({65, 100, 50, 15, 180});  // no saturation change
  const TColor colour = RGB(200, 120, 40);
  const Bitmap dst = Run(Uniform(60, 45, colour), 7);
  std::set<TColor> allowed = {colour, clWhite};
  // Circles have an outline 10 darker in each channel than their fill.
  if (GetParam() == &ColouredCircles) allowed.insert(RGB(190, 110, 30));
  const std::set<TColor> seen = Colours(dst);
  for (TColor c : seen) EXPECT_TRUE(allowed.count(c)) << std::hex << c;
  EXPECT_TRUE(seen.count(colour));
  EXPECT_FALSE(ctx.Form1.Running);  // cleared at the normal end
}

TEST_P(ShapesTest, ContinuesTheProgramSequence) {
  const Bitmap src = PhotoCrop(240, 150, 120, 90);
  const Bitmap a = Run(src, 12345);
  const std::uint32_t after = RandSeed;
  RandSeed = 1;  // moved elsewhere in between
  const Bitmap b = Run(src, 12345);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_EQ(RandSeed, after);
  const Bitmap c = Run(src, 54321);
  EXPECT_FALSE(a.SamePixels(c));
  EXPECT_EQ(a.Width(), 120);
  EXPECT_EQ(a.Height(), 90);
}

TEST_P(ShapesTest, FullRunLowersTheMinimumSizeWithoutCancellingItself) {
  // TB3 at 200 asks for a smallest size of 42, above the largest, 50 / 5 + 3 = 13. The routine
  // pulls TB3 down to 50, which gives 12.
  host.form4.SetSlots({65, 100, 55, 200, 50});
  const Bitmap dst = Run(PhotoCrop(240, 150, 120, 90), 3);
  EXPECT_EQ(ctx.TB(3), 50);
  ASSERT_EQ(host.form4.sliderMoves.size(), 1u);
  EXPECT_FALSE(host.form2.CancelRequested);
  EXPECT_GT(Colours(dst).size(), 10u);
  EXPECT_TRUE(host.form1.result.SamePixels(dst));  // the result pane got the finished drawing
}

TEST_P(ShapesTest, PreviewSliderMoveStopsAtTheFirstAttemptWithWhite) {
  host.form4.SetSlots({65, 100, 55, 200, 50});
  host.form4.visible = true;
  host.form1.Running = false;
  const Bitmap src = PhotoCrop(240, 150, 120, 90);
  host.form1.result = Uniform(5, 5, clBlack);
  // Dst starts empty, so finding white in it also shows that the routine sized and cleared it.
  Bitmap dst;
  GetParam()(ctx, src, dst);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_EQ(Colours(dst), std::set<TColor>{clWhite});
  EXPECT_EQ(Colours(host.form1.result), std::set<TColor>{clBlack});  // nothing outside Dst
}

TEST_P(ShapesTest, CancelledFullRunShowsWhatWasDrawnAndKeepsRunning) {
  host.application.cancelAtPoll = 40;
  const Bitmap dst = Run(PhotoCrop(240, 150, 120, 90), 5);
  EXPECT_TRUE(host.form1.result.SamePixels(dst));
  EXPECT_TRUE(ctx.Form1.Running);
  EXPECT_TRUE(host.form1.displayRunning);  // the closing progress call was skipped
}

TEST_P(ShapesTest, ProgressRunsThroughEveryLevelAndEnds) {
  host.form4.SetSlots({65, 10, 55, 0, 0});  // sizes 3 and 2
  Run(PhotoCrop(240, 150, 40, 30), 9);
  // (0, 50) opens the display, and so does the first level's (0, 2); then level 1 of 2.
  EXPECT_EQ(host.form1.progressBegins, 2);
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{0, 0, 50}));
}

TEST_P(ShapesTest, TinyPicturesStayInside) {
  for (auto [w, h] : {std::pair{1, 1}, {1, 6}, {6, 1}, {2, 2}, {3, 2}}) {
    const Bitmap dst = Run(PhotoCrop(240, 150, w, h), 11);
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    // A picture one pixel wide or high takes no shape; Run's black Dst must still come back white.
    if (w == 1 || h == 1) {
      EXPECT_EQ(Colours(dst), std::set<TColor>{clWhite}) << w << "x" << h;
    }
  }
}

TEST_P(ShapesTest, PreviewShowsEachLevelInThePreviewPicture) {
  host.form4.visible = true;
  host.form1.Running = false;
  Bitmap dst;
  RandSeed = 4;
  GetParam()(ctx, PhotoCrop(240, 150, 120, 90), dst);
  // Sizes 39 down to 5 make 35 levels, with one refresh for each.
  const int levels = 180 / 5 + 3 - (15 / 5 + 2) + 1;
  EXPECT_EQ(host.form4.previewRefreshes, levels);
  EXPECT_EQ(host.form4.preview.canvas().Pixel(0, 198), kPreviewProgressColor);
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

// The name generator calls whatever is not squares "Circles". A third routine needs its own name
// here, since gtest rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Shapes, ShapesTest, ::testing::Values(&ColouredSquares, &ColouredCircles),
                         [](const auto& info) { return info.param == &ColouredSquares ? "Squares" : "Circles"; });
