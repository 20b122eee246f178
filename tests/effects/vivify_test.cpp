#include "effects/vivify.h"

#include <gtest/gtest.h>

#include "effects/headless_host.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::At;
using test::Rgb;
using test::Uniform;

namespace {

// Slots in the order TB1, TB2, TB5, TB3, TB4.
Bitmap RunVivify(HeadlessHost& host, Bitmap src, const std::array<int, 5>& slots) {
  host.form4.SetSlots(slots);
  Bitmap dst;
  Vivify(host.Context(), src, dst);
  return dst;
}

}  // namespace

// One colour, no contrast step, no brightness or saturation change: nothing moves, whether
// the pixels count as flat (TB1 above 0) or go through the edge formula with an edge of 0.
TEST(Vivify, UniformPictureStaysAsItWas) {
  for (int tb1 : {0, 35, 255}) {
    for (int tb4 : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "TB1 " << tb1 << " TB4 " << tb4);
      HeadlessHost host;
      const Bitmap src = Uniform(7, 5, RGB(180, 90, 30));
      EXPECT_TRUE(RunVivify(host, src, {tb1, 100, 50, 127, tb4}).SamePixels(src));
    }
  }
}

// With TB1 = 0 nothing is flat except the last row and column, which take the brightness
// shift whatever their edge; every other pixel of a uniform picture has an edge of 0.
TEST(Vivify, LastRowAndColumnAreAlwaysFlat) {
  HeadlessHost host;
  const Bitmap dst = RunVivify(host, Uniform(4, 3, RGB(180, 90, 30)), {0, 100, 50, 255, 0});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool last = x == 3 || y == 2;
      EXPECT_EQ(At(dst, x, y), (last ? Rgb{255, 218, 158} : Rgb{180, 90, 30})) << x << ", " << y;
    }
  // With a threshold above 0 the whole uniform picture is flat and lightened.
  const Bitmap flat = RunVivify(host, Uniform(4, 3, RGB(180, 90, 30)), {1, 100, 50, 255, 0});
  EXPECT_TRUE(flat.SamePixels(Uniform(4, 3, RGB(255, 218, 158))));
}

// Pixel (0, 0) of grey 100 beside a right neighbour of 200: edge (3 x 100) / 4 = 75, grey 100,
// M = 75 x (256 - 100) / (256 - TB2).
TEST(Vivify, EdgeValueWorkedByHand) {
  struct Case {
    int tb1, tb2, expected;
  };
  // TB2 100: M = 75, darkened to (255 - 75) x 100 / 255 = 70. TB2 0: M = 45, giving 82.
  // A threshold above M keeps the pixel flat: 100 + 127 - 127.
  for (const Case c : {Case{35, 100, 70}, Case{35, 0, 82}, Case{75, 100, 70}, Case{76, 100, 100}, Case{46, 0, 100}}) {
    SCOPED_TRACE(::testing::Message() << "TB1 " << c.tb1 << " TB2 " << c.tb2);
    HeadlessHost host;
    Bitmap src = Uniform(2, 2, RGB(100, 100, 100));
    src.canvas().SetPixel(1, 0, RGB(200, 200, 200));
    const Bitmap dst = RunVivify(host, src, {c.tb1, c.tb2, 50, 127, 0});
    EXPECT_EQ(At(dst, 0, 0), (Rgb{c.expected, c.expected, c.expected}));
    EXPECT_EQ(At(dst, 1, 0), (Rgb{200, 200, 200}));
  }
}

TEST(Vivify, NoColourTurnsTheResultGrey) {
  HeadlessHost host;
  const Bitmap dst = RunVivify(host, Uniform(5, 5, RGB(180, 90, 30)), {35, 100, 0, 127, 0});
  EXPECT_TRUE(dst.SamePixels(Uniform(5, 5, RGB(100, 100, 100))));
}

// A full run clears the result pane, shows the finished picture there and ends the display;
// the preview leaves the main window alone. Both clear the busy flag.
TEST(Vivify, FullRunDrawsIntoTheResultPane) {
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full run" : "preview");
    HeadlessHost host;
    host.form1.Running = full;
    host.form4.visible = !full;
    host.form1.result = Uniform(9, 9, clBlack);
    const Bitmap dst = RunVivify(host, Uniform(6, 4, RGB(180, 90, 30)), {35, 100, 55, 128, 20});
    Bitmap expected = Uniform(9, 9, full ? clWhite : clBlack);
    if (full) expected.canvas().Draw(0, 0, dst);
    EXPECT_TRUE(host.form1.result.SamePixels(expected));
    EXPECT_FALSE(host.form1.Running);
    EXPECT_FALSE(host.form1.displayRunning);
    EXPECT_EQ(host.form1.progressEnds, full ? 1 : 0);
  }
}

TEST(Vivify, TinyPictures) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}, std::pair{0, 0}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    HeadlessHost host;
    host.form1.Running = true;
    const Bitmap dst = RunVivify(host, Uniform(w, h, RGB(100, 100, 100)), {35, 100, 50, 255, 20});
    EXPECT_EQ(dst.Width(), w);
    EXPECT_EQ(dst.Height(), h);
    if (w > 0) {
      EXPECT_EQ(At(dst, 0, 0), (Rgb{228, 228, 228}));
    }
  }
}
