#include "effects/emergence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::Uniform;

namespace {

TShadedVertex Red(int x, int y, float r) { return {x, y, r, 0, 0}; }

// The pixels that are not white, as (x, y) -> colour.
std::map<std::pair<int, int>, TColor> Drawn(const Bitmap& b) {
  std::map<std::pair<int, int>, TColor> drawn;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.canvas().Pixel(x, y) != clWhite) drawn[{x, y}] = b.canvas().Pixel(x, y);
  return drawn;
}

// Corners (1,0) red 0, (5,4) red 100 and (1,4) red 200, given out of order. Sorted, the
// middle corner (1,4) lies left of the long edge (the long edge passes x = 5 at row 4), so
// the upper edge steps 0 columns and 50 red a row on the left and the long edge 1 column and
// 25 red on the right. Row 0 is one pixel wide and draws nothing (the right end is left out);
// row 1 spans 1..1 from red 50; row 2 spans 1..2 from 100 in steps of -50/3; row 3 spans 1..3
// from 150 in steps of -18.75; the bottom row 4 is not drawn.
const std::map<std::pair<int, int>, TColor> kWorked = {
    {{1, 1}, RGB(50, 0, 0)},  {{1, 2}, RGB(100, 0, 0)}, {{2, 2}, RGB(83, 0, 0)},
    {{1, 3}, RGB(150, 0, 0)}, {{2, 3}, RGB(131, 0, 0)}, {{3, 3}, RGB(112, 0, 0)},
};

using Routine = void (*)(EffectContext&, Bitmap&, Bitmap&);

struct EmergenceTest : test::HeadlessTest<::testing::TestWithParam<Routine>> {
  void SetUp() override {
    host.form4.SetSlots({100, 80, 30, 25, 130});
    host.form1.Running = true;
  }
  Bitmap Run(const Bitmap& source) {
    Bitmap src(source), dst(source);
    host.form2.CancelRequested = false;
    GetParam()(ctx, src, dst);
    return dst;
  }
  int Index() const { return GetParam() == &RandomPolygons ? 22 : 25; }
};

}  // namespace

TEST(ShadeTriangleTest, WorkedByHandOnAWhiteBitmap) {
  Bitmap bmp = Uniform(6, 6, clWhite);
  const TShadedTriangle triangle = {Red(1, 0, 0), Red(5, 4, 100), Red(1, 4, 200)};
  EXPECT_TRUE(ShadeTriangle(bmp, triangle));
  EXPECT_EQ(Drawn(bmp), kWorked);
}

// Rows above and columns left of the bitmap still advance the edges and the colours, so the
// part inside is shaded as if the whole triangle were drawn.
TEST(ShadeTriangleTest, ClippedTrianglesKeepTheirShading) {
  for (auto [dx, dy] : {std::pair{0, -2}, {-2, 0}, {-1, -1}}) {
    Bitmap bmp = Uniform(6, 6, clWhite);
    ShadeTriangle(bmp, {Red(1 + dx, 0 + dy, 0), Red(5 + dx, 4 + dy, 100), Red(1 + dx, 4 + dy, 200)});
    std::map<std::pair<int, int>, TColor> expected;
    for (const auto& [p, c] : kWorked)
      if (p.first + dx >= 0 && p.second + dy >= 0) expected[{p.first + dx, p.second + dy}] = c;
    EXPECT_EQ(Drawn(bmp), expected) << dx << "," << dy;
  }
}

TEST(ShadeTriangleTest, FlatCasesAndTheCallersCopy) {
  Bitmap bmp = Uniform(8, 8, clWhite);
  EXPECT_TRUE(ShadeTriangle(bmp, {Red(0, 3, 10), Red(7, 3, 20), Red(4, 3, 30)}));
  EXPECT_TRUE(Drawn(bmp).empty());  // all corners on one row

  // A flat top: no upper half; the lower half starts with the short edge at the second corner.
  const TShadedTriangle flatTop = {Red(0, 0, 80), Red(4, 0, 80), Red(0, 4, 80)};
  ShadeTriangle(bmp, flatTop);
  const auto drawn = Drawn(bmp);
  EXPECT_EQ(drawn.size(), 4u + 3 + 2 + 1);  // rows 0..3, each one shorter
  EXPECT_EQ(drawn.count({0, 4}), 0u);
  EXPECT_EQ(flatTop[1].X, 4);  // the caller's corners keep their order
}

TEST(ShadeTriangleTest, AFailureIsReportedOncePerRun) {
  HeadlessHost host;
  Bitmap bmp = Uniform(6, 6, clWhite);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const TShadedTriangle broken = {Red(1, 0, nan), Red(5, 4, 100), Red(1, 4, 200)};
  EXPECT_FALSE(ShadeTriangle(bmp, broken));
  bool shown = false;
  ShadeTriangle(host.Context(), bmp, broken, shown);
  ShadeTriangle(host.Context(), bmp, broken, shown);
  EXPECT_TRUE(shown);
  EXPECT_EQ(host.application.messages, std::vector<std::string>{kTriangleShadingError});
}

TEST_P(EmergenceTest, SeededRunRepeatsByteForByte) {
  host.form4.SetSlots({100, 0, 30, 10, 20});
  const Bitmap src = PhotoCrop(240, 150, 60, 45);
  RandSeed = 123;
  const Bitmap a = Run(src);
  RandSeed = 321;
  const Bitmap b = Run(src);
  EXPECT_TRUE(a.SamePixels(b));
  EXPECT_EQ(host.form4.EffectIndex, Index());
}

// A normal end: the last iteration's progress call (N of N) has ended the display.
TEST_P(EmergenceTest, ProgressEndsWithTheLastIteration) {
  host.form4.SetSlots({255, 0, 0, 10, 20});
  // A dark flat picture: no point ever scores above the level, so nothing is tried.
  const Bitmap dst = Run(Uniform(60, 45, RGB(20, 20, 20)));
  EXPECT_TRUE(dst.SamePixels(Uniform(60, 45, clBlack)));
  EXPECT_FALSE(host.form2.CancelRequested);
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_FALSE(host.form1.displayRunning);
}

// On black, every trial polygon changes nothing, so each is refused; the 800th refusal in a
// row ends the run through the cancel request. A full run asks for the drawing-parameters
// window after it has ended instead of showing it in the middle of the run.
TEST_P(EmergenceTest, EightHundredRefusalsStopTheRun) {
  host.form4.SetSlots({0, 0, 0, 10, 20});  // no contrast or brightness change: Src stays black
  const Bitmap black = Uniform(40, 30, clBlack);

  const Bitmap full = Run(black);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_FALSE(host.form4.visible);
  EXPECT_TRUE(host.form1.ShowParamsAgain);
  EXPECT_TRUE(full.SamePixels(black));
  EXPECT_FALSE(host.form1.displayRunning);

  host.form1.ShowParamsAgain = false;
  host.form1.RetouchMode = true;
  Run(black);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_FALSE(host.form1.ShowParamsAgain);

  host.form1.RetouchMode = false;
  host.form1.Running = false;
  host.form4.visible = true;
  const int polls = host.application.polls;
  Run(black);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_TRUE(host.form4.visible);
  EXPECT_FALSE(host.form1.ShowParamsAgain);
  // 2000 (Emergence 2: 3000) large pieces, 800 refusals and the poll that sees the request:
  // one poll an iteration in the preview, a few more every 100 and 300.
  EXPECT_LT(host.application.polls - polls, GetParam() == &RandomPolygons ? 2900 : 3900);
}

TEST_P(EmergenceTest, FullRunRaisesTheMaximumWithoutCancellingItself) {
  host.form4.SetSlots({100, 0, 30, 40, 10});
  const Bitmap dst = Run(PhotoCrop(240, 150, 60, 45));
  EXPECT_EQ(ctx.TB(4), 40);
  EXPECT_EQ(host.form4.sliderMoves.size(), 1u);
  // Not stopped at its first poll (a small picture may still end by 800 refusals later).
  EXPECT_GT(host.application.polls, 2000);
  EXPECT_FALSE(dst.SamePixels(Uniform(60, 45, clBlack)));
}

TEST_P(EmergenceTest, PreviewSliderMoveStopsAtTheFirstPoll) {
  host.form4.SetSlots({100, 80, 30, 40, 10});
  host.form4.visible = true;
  host.form1.Running = false;
  Run(PhotoCrop(240, 150, 60, 45));
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_EQ(host.application.polls, 1);  // iteration 14240 polls only after its one attempt
}

TEST_P(EmergenceTest, ResultPaneOfAnotherSize) {
  host.form4.SetSlots({100, 0, 30, 10, 20});
  host.form1.result = Uniform(10, 10, clWhite);
  Run(PhotoCrop(240, 150, 60, 45));
  // Emergence draws its work in progress at (0, 0) whatever the size; Emergence 2 only into
  // a pane of its own size.
  EXPECT_EQ(host.form1.result.SamePixels(Uniform(10, 10, clWhite)), GetParam() == &ShadedTriangles);
}

// The work in progress goes into the result pane only for a display that would show it; the
// run draws the same either way.
TEST_P(EmergenceTest, ThePaneGetsTheWorkInProgressOnlyWhenItWouldShow) {
  host.form4.SetSlots({100, 0, 30, 10, 20});
  const Bitmap src = PhotoCrop(240, 150, 60, 45);
  const Bitmap white = Uniform(60, 45, clWhite);
  Bitmap drawn[2];
  for (const bool due : {true, false}) {
    host.form1.partialResultDue = due;
    host.form1.result = white;
    RandSeed = 123;
    drawn[due] = Run(src);
    EXPECT_EQ(host.form1.result.SamePixels(white), !due) << due;
  }
  EXPECT_TRUE(drawn[0].SamePixels(drawn[1]));
}

TEST_P(EmergenceTest, TinyPictures) {
  host.form4.SetSlots({100, 0, 30, 10, 20});
  for (auto [w, h] : {std::pair{1, 1}, {1, 4}, {4, 1}, {2, 2}, {3, 3}}) {
    const Bitmap dst = Run(PhotoCrop(240, 150, w, h));
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
  }
}

INSTANTIATE_TEST_SUITE_P(Emergence, EmergenceTest, ::testing::Values(&RandomPolygons, &ShadedTriangles),
                         [](const auto& info) { return info.param == &RandomPolygons ? "Polygons" : "Triangles"; });
