#include "effects/linear_halftone.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/headless_host.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::At;
using test::Rgb;
using test::Uniform;

namespace {

constexpr Rgb kWhite{255, 255, 255};

struct Halftone {
  HeadlessHost host;
  Bitmap Run(const Bitmap& src, int tb1, int tb5) {
    host.form4.SetSlots({tb1, 45, tb5, 0, 0});
    Bitmap dst = Uniform(src.Width(), src.Height(), clWhite);
    LinearHalftone(host.Context(), src, dst);
    return dst;
  }
};

}  // namespace

// Cells of 4 on a picture of (100, 60, 40): brightness (2R + G + B) / 4 = 75, darkness 180,
// target thickness 180 / (255 / 4) = 2; the line sits at row 4 + 2 = 6. Ten columns hold two
// cells, eleven rows one band.
TEST(LinearHalftone, FirstBandWorkedByHand) {
  Halftone h;
  const Bitmap dst = h.Run(Uniform(10, 11, RGB(100, 60, 40)), 0, 100);
  const Rgb line{100, 60, 40};
  std::vector<std::vector<Rgb>> expected(11, std::vector<Rgb>(10, kWhite));
  // Thickness 0, then 1.1, 1.37, 1.71: no body, two end pixels at rows 5 and 6, each the
  // mean of the line colour, the colour faded by the fraction of the thickness, and the
  // previous column's faded colour (white at first).
  const Rgb ends[4] = {{203, 190, 183}, {198, 183, 176}, {178, 159, 149}, {147, 119, 105}};
  for (int x = 0; x < 4; ++x) expected[5][x] = expected[6][x] = ends[x];
  // Thickness 2.12 from column 4 on, where it settles: a body of rows 5 and 6 and end pixels
  // at rows 4 and 7.
  for (int x = 4; x < 8; ++x) {
    expected[5][x] = expected[6][x] = line;
    expected[4][x] = expected[7][x] = x == 4 ? Rgb{160, 136, 123} : Rgb{190, 174, 166};
  }
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(At(dst, x, y), expected[y][x]) << x << ", " << y;
}

// Without colour the lines are grey, the cell's brightness times 100 / 165.
TEST(LinearHalftone, NoColourDrawsGreyLines) {
  Halftone h;
  const Bitmap dst = h.Run(Uniform(10, 11, RGB(100, 60, 40)), 0, 0);
  EXPECT_EQ(At(dst, 5, 5), (Rgb{45, 45, 45}));
  EXPECT_EQ(At(dst, 5, 6), (Rgb{45, 45, 45}));
}

// The largest cells (131) hold the thickness at 129.5 on black: the last column of the cell
// has its body from row 196 - 64 and its upper end pixel just above, half faded.
TEST(LinearHalftone, LargestCellsCapTheThickness) {
  Halftone h;
  const Bitmap dst = h.Run(Uniform(200, 200, clBlack), 255, 100);
  EXPECT_EQ(At(dst, 130, 130), kWhite);
  EXPECT_EQ(At(dst, 130, 131), (Rgb{85, 85, 85}));
  EXPECT_EQ(At(dst, 130, 132), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(dst, 131, 150), kWhite);  // the band ends after its one cell
}

// A white area still gets its two light end pixels in every column (grey lines, since the
// white of the source would hide them).
TEST(LinearHalftone, WhiteAreaKeepsThinLines) {
  Halftone h;
  const Bitmap dst = h.Run(Uniform(40, 40, clWhite), 12, 0);
  // Cells of 10: the first band's line is at row 15.
  for (int x = 1; x < 30; ++x) {
    EXPECT_EQ(At(dst, x, 13), kWhite) << x;
    EXPECT_NE(At(dst, x, 14), kWhite) << x;
  }
}

// Pictures too small for a band stay white: too few rows for the first line, or narrower than
// the first cell's reach (which would read past the row).
TEST(LinearHalftone, TinyPicturesStayWhite) {
  struct Case {
    int w, h, tb1;
  };
  for (const Case c : {Case{10, 7, 0}, Case{5, 40, 0}, Case{1, 1, 0}, Case{0, 0, 0}, Case{100, 100, 255},
                       Case{195, 300, 255}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << ", TB1 " << c.tb1);
    Halftone h;
    const Bitmap dst = h.Run(Uniform(c.w, c.h, clBlack), c.tb1, 100);
    EXPECT_TRUE(dst.SamePixels(Uniform(c.w, c.h, clWhite)));
  }
}

// Outside the preview the band tops are reported as pass 2 of 3.
TEST(LinearHalftone, ReportsBandsAsSecondPass) {
  Halftone h;
  h.host.form1.Running = true;
  h.Run(Uniform(60, 230, clBlack), 0, 100);
  ASSERT_FALSE(h.host.form1.progressPositions.empty());
  EXPECT_EQ(h.host.form1.progressPositions.front(), 33);
  EXPECT_EQ(h.host.form1.progressPositions.back(), (200 * 101 / 230 + 100) / 3);
  h.host.form1.progressPositions.clear();
  h.host.form4.visible = true;
  h.Run(Uniform(60, 230, clBlack), 0, 100);
  EXPECT_TRUE(h.host.form1.progressPositions.empty());
}

// Cells of 4 on black settle at a thickness between 4 and 5: a band's lines reach a row into
// the next band's, and its lower end pixel (a faded grey) falls on the next band's body, which
// is drawn later and stays on top, whatever rows the drawing is shared out by.
TEST(LinearHalftone, LaterBandsLieOverTheRowsTheirNeighboursReach) {
  Halftone h;
  const Bitmap dst = h.Run(Uniform(60, 100, clBlack), 0, 100);
  const Rgb black{0, 0, 0};
  // Band k's line sits at row 6 + 4k; 24 bands of 14 cells fit.
  for (int k = 0; k + 1 < 24; ++k)
    for (int x = 20; x < 56; ++x) ASSERT_EQ(At(dst, x, 8 + 4 * k), black) << x << ", band " << k;
  // The end pixels themselves are grey: the first band's upper one has nothing over it.
  EXPECT_NE(At(dst, 30, 3), black);
  EXPECT_NE(At(dst, 30, 3), kWhite);
}

// Onto a picture not yet written the halftone whitens every row itself, whatever the memory
// held: the same as on white, with one band, many (more than one group of 64), or none.
TEST(LinearHalftone, OntoAFreshPictureAsOntoWhite) {
  struct Case {
    int w, h, tb1;
  };
  for (const Case c : {Case{300, 400, 0}, Case{211, 97, 12}, Case{5, 40, 0}, Case{60, 7, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h << ", TB1 " << c.tb1);
    const Bitmap src = test::PhotoCrop(40, 0, c.w, c.h);
    Halftone h;
    const Bitmap expected = h.Run(src, c.tb1, 70);
    Bitmap fresh = Uniform(c.w, c.h, RGB(1, 2, 3));
    LinearHalftoneOnFresh(h.host.Context(), src, fresh);
    EXPECT_TRUE(fresh.SamePixels(expected));
  }
}
