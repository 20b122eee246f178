/*
 * Checks four neighbourhood filters against slow per-cell references and hand-worked pixel values.
 * The references for Sharpen, Soften and BoxBlur run through ByCells, which reads a frozen copy
 * while the picture is overwritten. SharpenAdaptiveByCells reads its source live instead, because
 * the visiting order shapes the result when source and destination are one bitmap. Photo crops are
 * compared as whole pictures, while small grey ones pin down rounding, clamping and borders. All
 * the arithmetic is integer, so moving a division or shift in a reference can change the expected
 * pixels.
 */
#include "effects/neighbourhood_filters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gfx/numeric.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::GreyLevels;
using test::PhotoCrop;
using test::UniformGrey;

namespace {

// Assumes three bytes per pixel and checks no bounds. The default channel is enough for grey
// pictures, where the three are equal.
int Level(const Bitmap& bmp, int x, int y, int c = 0) {
  return bmp.ScanLine(y)[x * 3 + c];
}

Bitmap LoneWhite(int w, int h, int x, int y) {
  std::vector<int> levels(w * h, 0);
  levels[y * w + x] = 255;
  return GreyLevels(w, h, levels);
}

// The filters written cell by cell from an untouched copy of the whole picture.
using CellRule = std::function<int(const Bitmap& orig, int x, int y, int c)>;
void ByCells(Bitmap& bmp, const CellRule& rule) {
  const Bitmap orig(bmp);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      for (int c = 0; c < 3; ++c) bmp.ScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(rule(orig, x, y, c));
}
// Sums the 3x3 block including its centre. It reads one cell past (x, y) on each side, so callers
// test Inside or rule out the edges first.
int S9(const Bitmap& o, int x, int y, int c) {
  int s = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) s += Level(o, x + dx, y + dy, c);
  return s;
}
bool Inside(const Bitmap& o, int x, int y) {
  return x >= 1 && y >= 1 && x <= o.Width() - 2 && y <= o.Height() - 2;
}

void SharpenByCells(Bitmap& bmp) {
  ByCells(bmp, [](const Bitmap& o, int x, int y, int c) {
    const int v = Level(o, x, y, c);
    if (!Inside(o, x, y)) return v;
    // Subtracting v leaves the eight neighbours, and the shift takes their mean. On a flat area s
    // is 5v - v = 4v, which the final shift by 2 turns back into v.
    const int s = 5 * v - ((S9(o, x, y, c) - v) >> 3);
    return std::min(255, std::max(0, s) >> 2);
  });
}
void SoftenByCells(Bitmap& bmp) {
  ByCells(bmp, [](const Bitmap& o, int x, int y, int c) {
    const int w = o.Width(), h = o.Height(), v = Level(o, x, y, c);
    const bool edgeRow = y == 0 || y == h - 1, edgeCol = x == 0 || x == w - 1;
    // Corners must be tested first: they satisfy both edge conditions, and either three-tap mean
    // would read outside the picture there.
    if (edgeRow && edgeCol) return v;
    if (edgeRow) return (Level(o, x - 1, y, c) + v + Level(o, x + 1, y, c)) / 3;
    if (edgeCol) return (Level(o, x, y - 1, c) + v + Level(o, x, y + 1, c)) / 3;
    // The block mean is truncated before it is doubled, so 2 * S9 / 9 would not be equivalent: a
    // sum of 255 gives 2 * 28 = 56, not 510 / 9 = 56 remainder 6, and other sums differ by one.
    return (v + 2 * (S9(o, x, y, c) / 9)) / 3;
  });
}
void BoxBlurByCells(Bitmap& bmp) {
  ByCells(bmp, [](const Bitmap& o, int x, int y, int c) {
    return Inside(o, x, y) ? S9(o, x, y, c) / 9 : Level(o, x, y, c);
  });
}

// The adaptive sharpen walking the picture pixel by pixel, reading the 16 cells each time from
// src as it stands at that moment (so in place, the new values of earlier pixels).
void SharpenAdaptiveByCells(const Bitmap& src, Bitmap& dst, int strength) {
  const int w = src.Width(), h = src.Height();
  if (w < 5 || h < 5) return;
  for (int y = 2; y <= h - 3; ++y)
    for (int x = 2; x <= w - 3; ++x) {
      int m[3];
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        // Four columns of five cells, less the one in each where dy equals dx, leave 16; the
        // centre column is skipped entirely.
        for (int dx : {-2, -1, 1, 2})
          for (int dy = -2; dy <= 2; ++dy)
            if (dy != dx) s += Level(src, x + dx, y + dy, c);
        // Sixteen cells divided by 24 give two thirds of their mean, so even a flat area differs
        // from m and gets brighter.
        m[c] = s / 24;
      }
      int v[3];
      for (int c = 0; c < 3; ++c) v[c] = Level(src, x, y, c);
      // The signed differences are added before abs, so channels pulling opposite ways cancel:
      // +30, -30 and 0 give k = 0 and leave the pixel as it was.
      const int k = std::abs((v[2] - m[2]) + (v[1] - m[1]) + (v[0] - m[0])) / 3;
      // m and v are complete for the three channels before any is written, so an in-place run
      // never mixes old and new values within one pixel. The divisor shrinks as strength grows,
      // and strength must stay below 256.
      for (int c = 0; c < 3; ++c)
        dst.ScanLine(y)[x * 3 + c] =
            static_cast<std::uint8_t>(ClampByte(v[c] + (v[c] - m[c]) * k / (256 - strength)));
    }
}

}  // namespace

// SharpenAdaptive is left out because it does change a flat picture.
TEST(NeighbourhoodFiltersTest, AUniformPictureIsLeftAsItIs) {
  for (const int level : {0, 77, 255}) {
    const Bitmap src = UniformGrey(9, 6, level);
    Bitmap bmp(src);
    Sharpen(bmp);
    EXPECT_TRUE(bmp.SamePixels(src)) << "Sharpen " << level;
    Soften(bmp);
    EXPECT_TRUE(bmp.SamePixels(src)) << "Soften " << level;
    BoxBlur(bmp);
    EXPECT_TRUE(bmp.SamePixels(src)) << "BoxBlur " << level;
  }
}

TEST(NeighbourhoodFiltersTest, MatchTheirFormulasOnAPhoto) {
  const Bitmap photo = PhotoCrop("astronaut.png", 180, 100, 120, 90);
  struct Case {
    const char* name;
    void (*routine)(Bitmap&);
    void (*byCells)(Bitmap&);
  };
  const Case cases[] = {{"Sharpen", Sharpen, SharpenByCells},
                        {"Soften", Soften, SoftenByCells},
                        {"BoxBlur", BoxBlur, BoxBlurByCells}};
  for (const Case& c : cases) {
    Bitmap bmp(photo), expected(photo);
    c.routine(bmp);
    c.byCells(expected);
    EXPECT_TRUE(bmp.SamePixels(expected)) << c.name;
    // Guards against a crop on which filter and reference would agree merely by doing nothing.
    EXPECT_FALSE(bmp.SamePixels(photo)) << c.name;
  }
}

TEST(SharpenTest, WorkedValues) {
  Bitmap bmp = GreyLevels(3, 3, {200, 200, 200, 200, 100, 200, 200, 200, 200});
  Sharpen(bmp);
  EXPECT_EQ(Level(bmp, 1, 1), 75);  // (500 - 1600 shr 3) shr 2
  EXPECT_EQ(Level(bmp, 0, 0), 200);

  // 5 x 255 shr 2 passes 255 and is held there; the black neighbours go below 0 and are held at 0.
  bmp = LoneWhite(5, 5, 2, 2);
  const Bitmap before(bmp);
  Sharpen(bmp);
  EXPECT_TRUE(bmp.SamePixels(before));
}

TEST(SoftenTest, LoneWhitePixelInsideAndOnTheEdges) {
  Bitmap bmp = LoneWhite(5, 5, 2, 2);
  Soften(bmp);
  EXPECT_EQ(Level(bmp, 2, 2), 103);  // (255 + 2 x (255 div 9)) div 3
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x)
      if (x != 2 || y != 2) {
        // A black neighbour sees the white pixel once: 2 * (255 / 9) = 56, and 56 / 3 = 18.
        EXPECT_EQ(Level(bmp, x, y), 18) << x << "," << y;
      }
  EXPECT_EQ(Level(bmp, 2, 0), 0);

  // In a corner the pixel is kept and its two edge neighbours take a three-tap mean.
  bmp = LoneWhite(5, 4, 0, 0);
  Soften(bmp);
  EXPECT_EQ(Level(bmp, 0, 0), 255);
  EXPECT_EQ(Level(bmp, 1, 0), 85);
  EXPECT_EQ(Level(bmp, 0, 1), 85);
  EXPECT_EQ(Level(bmp, 1, 1), 18);

  // The opposite corner exercises the last row and column, whose means look back rather than
  // ahead.
  bmp = LoneWhite(5, 4, 4, 3);
  Soften(bmp);
  EXPECT_EQ(Level(bmp, 4, 3), 255);
  EXPECT_EQ(Level(bmp, 3, 3), 85);
  EXPECT_EQ(Level(bmp, 4, 2), 85);
}

TEST(SoftenTest, OneRowOrColumnIsSmoothedAlongItExceptItsEnds) {
  const std::vector<int> levels{0, 30, 60, 90, 255, 10};
  Bitmap row = GreyLevels(6, 1, levels);
  Soften(row);
  // At x = 3, (60 + 90 + 255) / 3 = 135; at x = 4, (90 + 255 + 10) / 3 = 118, computed from the
  // old 90 and not the new 135.
  const std::vector<int> expected{0, 30, 60, 135, 118, 10};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(Level(row, x, 0), expected[x]) << x;
  Bitmap column = GreyLevels(1, 6, levels);
  Soften(column);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(Level(column, 0, y), expected[y]) << y;
}

TEST(BoxBlurTest, LoneWhitePixelSpreadsEvenlyOverItsBlock) {
  Bitmap bmp = LoneWhite(5, 5, 2, 2);
  BoxBlur(bmp);
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(Level(bmp, x, y), 28) << x << "," << y;
  EXPECT_EQ(Level(bmp, 0, 2), 0);
}

TEST(SharpenAdaptiveTest, UniformLevelWorkedValue) {
  // m = 2,400 div 24 = 100, D = 150, k = 50: 150 + 50 x 50 div 236.
  Bitmap bmp = UniformGrey(7, 7, 150);
  SharpenAdaptive(bmp, bmp, 20);
  // Only the first pixel visited is checked inside, since later windows already contain raised
  // values.
  EXPECT_EQ(Level(bmp, 2, 2), 160);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(Level(bmp, i, 0), 150);
    EXPECT_EQ(Level(bmp, i, 1), 150);
    EXPECT_EQ(Level(bmp, 5, i), 150);
    EXPECT_EQ(Level(bmp, 6, i), 150);
  }

  // Into a second picture every window reads the unchanged source; the border is not written.
  const Bitmap src = UniformGrey(7, 7, 150);
  // The fill of 9 differs from both 150 and 160, so a stray write to the border would show.
  Bitmap dst = UniformGrey(7, 7, 9);
  SharpenAdaptive(src, dst, 20);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const bool inner = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      ASSERT_EQ(Level(dst, x, y), inner ? 160 : 9) << x << "," << y;
    }
}

TEST(SharpenAdaptiveTest, MatchesItsFormulasOnAPhotoInPlaceAndIntoACopy) {
  const Bitmap photo = PhotoCrop("building.jpg", 400, 250, 120, 90);
  for (const int strength : {15, 20, 25}) {
    Bitmap inPlace(photo), expected(photo);
    SharpenAdaptive(inPlace, inPlace, strength);
    SharpenAdaptiveByCells(expected, expected, strength);
    EXPECT_TRUE(inPlace.SamePixels(expected)) << strength;
    EXPECT_FALSE(inPlace.SamePixels(photo));

    // The copy starts as the photo because the two-pixel border is never written and must still
    // match.
    Bitmap copy(photo), copyExpected(photo);
    SharpenAdaptive(photo, copy, strength);
    SharpenAdaptiveByCells(photo, copyExpected, strength);
    EXPECT_TRUE(copy.SamePixels(copyExpected)) << strength;
    // In place, changed pixels feed later windows, so the two ways of calling must part.
    EXPECT_FALSE(copy.SamePixels(inPlace));
  }
}

TEST(NeighbourhoodFiltersTest, NarrowPicturesThroughEveryFilter) {
  // Fewer than three (or five) rows or columns have no inside: only Soften's edge means act.
  const Bitmap photo = PhotoCrop("coffee.png", 200, 150, 9, 9);
  struct Size {
    int w, h;
  };
  for (const Size size : {Size{1, 9}, Size{9, 1}, Size{1, 1}, Size{2, 2}, Size{4, 9}, Size{9, 4}}) {
    Bitmap src(size.w, size.h);
    src.canvas().BitBlt(0, 0, size.w, size.h, photo, 0, 0);
    const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
    Bitmap bmp(src);
    // 4x9 and 9x4 do have an inside for the 3x3 filters and are skipped here; they are in the list
    // for the five-cell window of SharpenAdaptive.
    if (size.w < 3 || size.h < 3) {
      Sharpen(bmp);
      BoxBlur(bmp);
      EXPECT_TRUE(bmp.SamePixels(src)) << what;
    }
    Bitmap expected(src);
    // bmp still equals src at this point, because the filters above were checked to leave it
    // alone.
    Soften(bmp);
    SoftenByCells(expected);
    EXPECT_TRUE(bmp.SamePixels(expected)) << what;
    bmp = src;
    SharpenAdaptive(bmp, bmp, 20);
    EXPECT_TRUE(bmp.SamePixels(src)) << what;
  }
}
