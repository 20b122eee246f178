#include "tools/print_layout.h"

#include <gtest/gtest.h>

namespace limnara {
namespace {

// A4 at 600 dots per inch as the printer reports it (4958 x 7017), on a 96 dots-per-inch screen.
PrintPage A4(bool landscape, int dx = 6, int dy = 6) {
  PrintPage page;
  page.PW = landscape ? 7017 : 4958;
  page.PH = landscape ? 4958 : 7017;
  page.dx = dx;
  page.dy = dy;
  page.Landscape = landscape;
  return page;
}

PrintPicture Result(int w, int h) { return {w, h, w, h}; }

TEST(PrintLayout, DotsPerScreenPixelIsNeverZero) {
  EXPECT_EQ(DotsPerScreenPixel(600, 96), 6);
  EXPECT_EQ(DotsPerScreenPixel(1200, 96), 12);
  // A 72-dpi printer on a 96-dpi screen would give 0 and an empty picture.
  EXPECT_EQ(DotsPerScreenPixel(72, 96), 1);
  EXPECT_EQ(DotsPerScreenPixel(600, 0), 1);
}

TEST(PrintLayout, PagePictureOfAWideResultOnA4) {
  struct Case {
    bool landscape;
    int pw, ph, x, y, w, h;
  };
  // Landscape: ratio 495800 div 7017 = 70, the page picture 13000 div 70 = 185 wide;
  // sx = 701, sy = 619; w = (18500 div 701) * 6 = 156, h = (13000 div 619) * 6 = 126.
  // Portrait: ratio 141, 183 high; sx = 495, sy = 877; w = 26 * 6, h = 20 * 6; the picture
  // is wider than the page picture and x = (130 - 156) div 2 = -13 (toward zero).
  for (const Case& c : {Case{true, 185, 130, 14, 2, 156, 126}, Case{false, 130, 183, -13, 31, 156, 120}}) {
    SCOPED_TRACE(c.landscape);
    const PagePictureLayout l = LayOutPagePicture(A4(c.landscape), Result(1000, 800), 100, 0, 0);
    ASSERT_TRUE(l.Valid);
    ASSERT_FALSE(l.Empty);
    EXPECT_EQ(l.pw, c.pw);
    EXPECT_EQ(l.ph, c.ph);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    EXPECT_EQ(l.w, c.w);
    EXPECT_EQ(l.h, c.h);
  }
  // The scale and the offsets act after the size steps are truncated.
  const PagePictureLayout half = LayOutPagePicture(A4(true), Result(1000, 800), 50, 10, -3);
  EXPECT_EQ(half.w, 78);
  EXPECT_EQ(half.h, 63);
  EXPECT_EQ(half.x, (185 - 78) / 2 + 10);
  EXPECT_EQ(half.y, (130 - 63) / 2 - 3);
}

TEST(PrintLayout, NothingToPlaceLeavesAnEmptyPage) {
  for (const PrintPicture& p : {Result(0, 0), Result(1000, 0), Result(0, 800), PrintPicture{1000, 800, 0, 0}}) {
    const PagePictureLayout l = LayOutPagePicture(A4(true), p, 100, 0, 0);
    EXPECT_TRUE(l.Valid);
    EXPECT_TRUE(l.Empty);
    EXPECT_FALSE(LayOutPrintedPicture(A4(true), p, 100, 0, 0, 185, 130).Valid);
    // Full page goes by the natural size alone.
    if (p.RW == 0 || p.RH == 0) {
      EXPECT_EQ(FullPageScale(A4(true), p), 0);
    }
  }
  // No page at all: no page picture either.
  for (const PrintPage& page : {PrintPage{0, 7017, 6, 6, false}, PrintPage{4958, 0, 6, 6, false}}) {
    EXPECT_FALSE(LayOutPagePicture(page, Result(1000, 800), 100, 0, 0).Valid);
    EXPECT_FALSE(LayOutPrintedPicture(page, Result(1000, 800), 100, 0, 0, 130, 183).Valid);
    EXPECT_EQ(FullPageScale(page, Result(1000, 800)), 0);
  }
  // A result a hundred times the page's width still has a scale step.
  const PagePictureLayout huge = LayOutPagePicture(A4(false), Result(600000, 800), 5, 0, 0);
  EXPECT_TRUE(huge.Valid);
  EXPECT_FALSE(huge.Empty);
}

TEST(PrintLayout, PrintedPictureAtFullScale) {
  // 1000 x 6 x 94 / 100 = 5640 by 4512, centred: (7017 - 5640) div 2, (4958 - 4512) div 2.
  PrintedRect r = LayOutPrintedPicture(A4(true), Result(1000, 800), 100, 0, 0, 185, 130);
  ASSERT_TRUE(r.Valid);
  EXPECT_EQ(r.w, 5640);
  EXPECT_EQ(r.h, 4512);
  EXPECT_EQ(r.left, 688);
  EXPECT_EQ(r.top, 223);
  // X = 100 page-picture pixels: 100 x 701700 div 185 = 379297, div 100 = 3792 printer pixels.
  r = LayOutPrintedPicture(A4(true), Result(1000, 800), 100, 100, 0, 185, 130);
  EXPECT_EQ(r.left, 688 + 3792);
  EXPECT_EQ(r.top, 223);
  // Negative offsets truncate toward zero: -701700 div 185 = -3792, div 100 = -37.
  r = LayOutPrintedPicture(A4(true), Result(1000, 800), 100, -1, -1, 185, 130);
  EXPECT_EQ(r.left, 688 - 37);
  EXPECT_EQ(r.top, 223 - 38);
  // The size comes from the picture (W, H), not the result's natural size.
  r = LayOutPrintedPicture(A4(true), PrintPicture{1000, 800, 500, 400}, 100, 0, 0, 185, 130);
  EXPECT_EQ(r.w, 2820);
  EXPECT_EQ(r.h, 2256);
}

TEST(PrintLayout, LargeProductsDoNotOverflow) {
  // A 2400-dpi printer on a very large page: PW x 100 x X passes 2^31.
  PrintPage page{40000, 56000, 25, 25, false};
  const PrintedRect r = LayOutPrintedPicture(page, Result(30000, 20000), 1000, 200, 200, 130, 182);
  ASSERT_TRUE(r.Valid);
  EXPECT_EQ(r.w, std::int64_t{30000} * 25 * 1000 / 100 * 94 / 100);
  EXPECT_EQ(r.left, (40000 - r.w) / 2 + std::int64_t{200} * 4000000 / 130 / 100);
}

TEST(PrintLayout, FullPageFitsBothSides) {
  struct Case {
    bool landscape;
    int rw, rh, scale;
  };
  const Case cases[] = {
      // Fit by width 116, by height 103: the height decides (by width alone, 111 would print
      // 5008 printer pixels high on a page of 4958).
      {true, 1000, 800, 98},
      {false, 800, 1000, 98},
      {false, 1000, 1000, 77},
      {true, 2000, 100, 53},
      {false, 100, 2000, 53},
      // Never above 1000 or below 5.
      {false, 10, 10, 1000},
      {false, 100000, 100000, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rw << " x " << c.rh);
    const PrintPage page = A4(c.landscape);
    const int scale = FullPageScale(page, Result(c.rw, c.rh));
    EXPECT_EQ(scale, c.scale);
    const PagePictureLayout shown = LayOutPagePicture(page, Result(c.rw, c.rh), scale, 0, 0);
    const PrintedRect r = LayOutPrintedPicture(page, Result(c.rw, c.rh), scale, 0, 0, shown.pw, shown.ph);
    if (scale > 5) {
      EXPECT_GE(r.left, 0);
      EXPECT_GE(r.top, 0);
      EXPECT_LE(r.left + r.w, page.PW);
      EXPECT_LE(r.top + r.h, page.PH);
    }
  }
  // Unequal resolutions: 600 x 300 dpi.
  const PrintPage coarse{4958, 3508, 6, 3, false};
  const int scale = FullPageScale(coarse, Result(1000, 1000));
  EXPECT_EQ(scale, 77);
  const PrintedRect r = LayOutPrintedPicture(coarse, Result(1000, 1000), scale, 0, 0, 130, 91);
  EXPECT_LE(r.w, coarse.PW);
  EXPECT_LE(r.h, coarse.PH);
}

}  // namespace
}  // namespace limnara
