#include "effects/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/headless_host.h"
#include "gfx/numeric.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;

namespace {

struct Bgr {
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Bgr& p) {
  return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ")";
}
Bgr At(const Bitmap& bmp, int x, int y) {
  const std::uint8_t* p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
  return {p[0], p[1], p[2]};
}
int AlphaAt(const Bitmap& bmp, int x, int y) { return bmp.ScanLine(y)[x * 4 + 3]; }
void Set(Bitmap& bmp, int x, int y, Bgr c) {
  std::uint8_t* p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
  p[0] = static_cast<std::uint8_t>(c.b);
  p[1] = static_cast<std::uint8_t>(c.g);
  p[2] = static_cast<std::uint8_t>(c.r);
}
const Bgr kWhite{255, 255, 255};

// Every pixel different from its neighbours, and every channel different from the others.
Bitmap Pattern(int w, int h, PixelFormat format = PixelFormat::pf24bit) {
  Bitmap b(w, h, format);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Set(b, x, y, {(x * 37 + y * 11) & 255, (x * 5 + y * 71 + 40) & 255, (x * 113 + y * 29 + 90) & 255});
      if (format == PixelFormat::pf32bit) b.ScanLine(y)[x * 4 + 3] = static_cast<std::uint8_t>((x * 17 + y * 3) & 255);
    }
  return b;
}

// The rotation mapping evaluated pixel by pixel, straight from its formulas.
Bitmap RotateByFormula(const Bitmap& src, int dw, int dh, int angleDeg) {
  const int w = src.Width(), h = src.Height(), bpp = src.BytesPerPixel();
  const double theta = -angleDeg * 3.141592653589793 / 180;
  const double s = std::sin(theta), c = std::cos(theta);
  Bitmap out(dw, dh, src.Format());
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const int u = 2 * (x - (dw - w) / 2 - w / 2) + 1;
      const int v = 2 * (y - (dh - h) / 2 - h / 2) + 1;
      const int sx = w / 2 + (Round(u * c - v * s) - 1) / 2;
      const int sy = h / 2 + (Round(u * s + v * c) - 1) / 2;
      std::uint8_t* d = out.ScanLine(y) + x * bpp;
      if (sx >= 0 && sx <= w - 1 && sy >= 0 && sy <= h - 1) {
        for (int k = 0; k < bpp; ++k) d[k] = src.ScanLine(sy)[sx * bpp + k];
      } else {
        d[0] = d[1] = d[2] = 255;
        if (bpp == 4) d[3] = 0;
      }
    }
  return out;
}

int BoxSide(int a, int b, double sinOrCos, double cosOrSin) {
  return std::abs(Round(a * sinOrCos)) + std::abs(Round(b * cosOrSin));
}
struct Box {
  int w, h;
};
Box BoundingBoxByFormula(int w, int h, int angleDeg) {
  const double theta = -angleDeg * 3.141592653589793 / 180;
  const double s = std::sin(theta), c = std::cos(theta);
  return {BoxSide(h, w, s, c), BoxSide(w, h, s, c)};
}

// The 16-bit resize with MulDiv for every weight, as the formulas give it.
Bitmap ResizeByFormula(const Bitmap& src, int dw, int dh) {
  const int sw = src.Width(), sh = src.Height();
  Bitmap out(dw, dh);
  const int stepX = MulDiv(sw - 1, 65536, dw), stepY = MulDiv(sh - 1, 65536, dh);
  std::int64_t fy = 0;
  for (int r = 0; r < dh; ++r, fy += stepY) {
    const int up = static_cast<int>(fy >> 16);
    const int lo = up < sh - 1 ? up + 1 : up;
    const int wU = 65536 - static_cast<int>(fy & 0xFFFF), wD = static_cast<int>(fy & 0xFFFF) + 1;
    std::int64_t fx = 0;
    for (int i = 0; i < dw; ++i, fx += stepX) {
      const int x0 = static_cast<int>(fx >> 16), x1 = x0 + 1 < sw ? x0 + 1 : x0;
      const int f = static_cast<int>(fx & 0xFFFF);
      const std::int64_t a = MulDiv(f, wU, 65536), b = MulDiv(f, wD, 65536);
      for (int c = 0; c < 3; ++c) {
        const std::int64_t sum = (wU - a) * src.ScanLine(up)[x0 * 3 + c] + a * src.ScanLine(up)[x1 * 3 + c] +
                                 (wD - b) * src.ScanLine(lo)[x0 * 3 + c] + b * src.ScanLine(lo)[x1 * 3 + c];
        out.ScanLine(r)[i * 3 + c] = static_cast<std::uint8_t>(sum >> 16);
      }
    }
  }
  return out;
}

// The 15-bit resample with its four weights per pixel, as the formulas give them; a 32-bit
// target keeps its alpha.
Bitmap ResampleByFormula(const Bitmap& src, Bitmap out) {
  const int sw = src.Width(), sh = src.Height(), dw = out.Width(), dh = out.Height();
  const int sb = src.BytesPerPixel(), db = out.BytesPerPixel();
  const int stepX = ((sw - 1) << 15) / dw, stepY = ((sh - 1) << 15) / dh;
  for (int r = 0, fy = 0; r < dh; ++r, fy += stepY) {
    const int up = fy >> 15, lo = (fy >> 16) < sh - 1 ? up + 1 : up, ly = fy & 0x7FFF;
    for (int i = 0, fx = 0; i < dw; ++i, fx += stepX) {
      const int x0 = fx >> 15, x1 = x0 + 1 < sw ? x0 + 1 : x0, lx = fx & 0x7FFF;
      const int wUR = (lx * (32768 - ly)) >> 15, wUL = 32768 - ly - wUR;
      const int wLR = (lx * ly) >> 15, wLL = ly - wLR;
      for (int c = 0; c < 3; ++c)
        out.ScanLine(r)[i * db + c] =
            static_cast<std::uint8_t>((wUL * src.ScanLine(up)[x0 * sb + c] + wUR * src.ScanLine(up)[x1 * sb + c] +
                                       wLL * src.ScanLine(lo)[x0 * sb + c] + wLR * src.ScanLine(lo)[x1 * sb + c]) >>
                                      15);
    }
  }
  return out;
}

// A main window that records whether the result pane was made visible.
class RecordingMainWindow : public HeadlessMainWindow {
 public:
  using HeadlessMainWindow::HeadlessMainWindow;
  int image2Shown = 0;
  void SetImage2Visible(bool visible) override {
    if (visible) ++image2Shown;
  }
};

class RotationTest : public test::HeadlessTest<> {};

}  // namespace

TEST(CropBitmapTest, CutsTheAreaFromItsUpperLeftCorner) {
  const Bitmap src = Pattern(150, 100, PixelFormat::pf32bit);
  Bitmap bmp(src);
  CropBitmap(bmp, 10, 20, 110, 70);
  ASSERT_EQ(bmp.Width(), 100);
  ASSERT_EQ(bmp.Height(), 50);
  EXPECT_EQ(bmp.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(At(bmp, 0, 0), At(src, 10, 20));
  EXPECT_EQ(At(bmp, 99, 49), At(src, 109, 69));
  EXPECT_EQ(At(bmp, 37, 11), At(src, 47, 31));
}

TEST(CropBitmapTest, AreasReachingOutsideAreClippedToThePicture) {
  const Bitmap src = Pattern(150, 100);
  struct Case {
    int x1, y1, x2, y2;
    int left, top, w, h;
  };
  const Case cases[] = {
      {110, 70, 10, 20, 110, 70, 40, 30},  // corners the other way round: the area starts at (x1, y1)
      {-10, -5, 20, 15, 0, 0, 20, 15},     // above and left of the picture
      {140, 90, 160, 120, 140, 90, 10, 10},
      {200, 10, 260, 40, 0, 0, 0, 30},  // wholly outside: nothing is left of the area
  };
  for (const Case& c : cases) {
    Bitmap bmp(src);
    CropBitmap(bmp, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(bmp.Width(), c.w) << c.x1 << "," << c.y1;
    ASSERT_EQ(bmp.Height(), c.h) << c.x1 << "," << c.y1;
    if (c.w > 0 && c.h > 0) {
      EXPECT_EQ(At(bmp, 0, 0), At(src, c.left, c.top));
      EXPECT_EQ(At(bmp, c.w - 1, c.h - 1), At(src, c.left + c.w - 1, c.top + c.h - 1));
    }
  }
}

TEST(InvertColorsTest, ComplementsEveryChannelAndTwiceRestores) {
  const Bitmap src = Pattern(13, 7);
  Bitmap bmp(src);
  InvertColors(bmp);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const Bgr s = At(src, x, y);
      ASSERT_EQ(At(bmp, x, y), (Bgr{255 - s.b, 255 - s.g, 255 - s.r})) << x << "," << y;
    }
  InvertColors(bmp);
  EXPECT_TRUE(bmp.SamePixels(src));
}

TEST(InvertColorsTest, AlphaOfA32BitPictureIsKept) {
  const Bitmap src = Pattern(5, 4, PixelFormat::pf32bit);
  Bitmap bmp(src);
  InvertColors(bmp);
  EXPECT_EQ(AlphaAt(bmp, 3, 2), AlphaAt(src, 3, 2));
  EXPECT_EQ(At(bmp, 3, 2).r, 255 - At(src, 3, 2).r);
}

TEST(ResampleBilinearTest, TwoByTwoIntoFourByFourUsesTheWorkedWeights) {
  Bitmap src(2, 2);
  const Bgr ul{0, 10, 200}, ur{128, 20, 100}, ll{64, 250, 0}, lr{255, 40, 30};
  Set(src, 0, 0, ul);
  Set(src, 1, 0, ur);
  Set(src, 0, 1, ll);
  Set(src, 1, 1, lr);
  Bitmap dst(4, 4);
  ResampleBilinear(src, dst);
  // Steps of 8,192: pixel (1, 1) sits a quarter of the way in both directions.
  auto mix = [](int wUL, int wUR, int wLL, int wLR, Bgr a, Bgr b, Bgr c, Bgr d) {
    return Bgr{(wUL * a.b + wUR * b.b + wLL * c.b + wLR * d.b) >> 15,
               (wUL * a.g + wUR * b.g + wLL * c.g + wLR * d.g) >> 15,
               (wUL * a.r + wUR * b.r + wLL * c.r + wLR * d.r) >> 15};
  };
  EXPECT_EQ(At(dst, 0, 0), ul);
  EXPECT_EQ(At(dst, 1, 1), mix(18432, 6144, 6144, 2048, ul, ur, ll, lr));
  // The last row and column stop at fraction 24,576, three quarters of the way.
  EXPECT_EQ(At(dst, 3, 3), mix(2048, 6144, 6144, 18432, ul, ur, ll, lr));
  EXPECT_EQ(At(dst, 3, 0), mix(8192, 24576, 0, 0, ul, ur, ll, lr));
}

TEST(ResampleBilinearTest, OnePixelWideOrHighSourcesInterpolateAlongTheirOnlyAxis) {
  // One column: every target pixel of a row is the vertical mix of that column.
  Bitmap column(1, 3);
  Set(column, 0, 0, {0, 0, 0});
  Set(column, 0, 1, {200, 100, 50});
  Set(column, 0, 2, {255, 255, 255});
  Bitmap dst(6, 8);
  ResampleBilinear(column, dst);
  const int stepY = (2 << 15) / 8;
  for (int r = 0; r < 8; ++r) {
    const int fy = r * stepY, up = fy >> 15, ly = fy & 0x7FFF;
    const Bgr a = At(column, 0, up), b = At(column, 0, up + 1);
    const Bgr expected{((32768 - ly) * a.b + ly * b.b) >> 15, ((32768 - ly) * a.g + ly * b.g) >> 15,
                       ((32768 - ly) * a.r + ly * b.r) >> 15};
    for (int i = 0; i < 6; ++i) ASSERT_EQ(At(dst, i, r), expected) << i << "," << r;
  }
  // One row: both source rows are row 0.
  const Bitmap row = Pattern(5, 1);
  Bitmap wide(9, 4);
  ResampleBilinear(row, wide);
  for (int r = 1; r < 4; ++r)
    for (int i = 0; i < 9; ++i) ASSERT_EQ(At(wide, i, r), At(wide, i, 0));
  EXPECT_EQ(At(wide, 0, 0), At(row, 0, 0));
}

TEST(ResampleBilinearTest, MatchesItsFormulasOnAPhoto) {
  const Bitmap src = PhotoCrop("building.jpg", 300, 200, 121, 89);
  Bitmap src32(src);
  src32.SetPixelFormat(PixelFormat::pf32bit);
  // Targets wider than 170 pixels are blended in several pieces; rows fewer than the source's
  // blend from bytes, as many or more from wide values, and enlarging at most twice across
  // (240, 200, 121 and 1 columns) lays out only the left pixels.
  for (const Box size : {Box{301, 217}, Box{47, 33}, Box{121, 45}, Box{7, 200}, Box{1, 1}, Box{401, 95}, Box{401, 60},
                         Box{240, 89}, Box{200, 150}, Box{121, 100}, Box{1, 120}}) {
    const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
    Bitmap dst(size.w, size.h);
    ResampleBilinear(src, dst);
    EXPECT_TRUE(dst.SamePixels(ResampleByFormula(src, Bitmap(size.w, size.h)))) << what;
    // Four bytes a pixel on either side: the same colours, and the target's alpha untouched.
    Bitmap dst32 = Pattern(size.w, size.h, PixelFormat::pf32bit);
    const Bitmap expected = ResampleByFormula(src, dst32);
    ResampleBilinear(src32, dst32);
    EXPECT_TRUE(dst32.SamePixels(expected)) << what;
  }
}

TEST(ResizeBilinearTest, EqualSizesCopyAndUniformPicturesStayUniform) {
  const Bitmap src = Pattern(17, 9);
  Bitmap same(17, 9, PixelFormat::pf32bit);
  ResizeBilinear(src, same);
  EXPECT_EQ(same.Format(), PixelFormat::pf24bit);
  EXPECT_TRUE(same.SamePixels(src));

  Bitmap uniform(50, 40);
  uniform.Fill(RGB(255, 7, 130));
  for (const Box size : {Box{123, 97}, Box{13, 9}, Box{50, 1}, Box{1, 40}}) {
    Bitmap dst(size.w, size.h);
    ResizeBilinear(uniform, dst);
    for (int y = 0; y < size.h; ++y)
      for (int x = 0; x < size.w; ++x) ASSERT_EQ(At(dst, x, y), (Bgr{130, 7, 255})) << size.w << "x" << size.h;
  }
}

TEST(ResizeBilinearTest, MatchesItsFormulasOnAPhoto) {
  const Bitmap src = PhotoCrop("building.jpg", 300, 200, 120, 90);
  Bitmap src32(src);
  src32.SetPixelFormat(PixelFormat::pf32bit);
  // Enlarging at most twice across (237, 200, 150, 120 and 1 columns) lays out only the left
  // pixels. Into 267 rows, row 3 gives the lower source row the whole weight 65,536, one more
  // than 16 bits hold.
  for (const Box size : {Box{301, 217}, Box{47, 33}, Box{120, 45}, Box{7, 200}, Box{121, 1}, Box{401, 95}, Box{401, 60},
                         Box{237, 90}, Box{200, 150}, Box{120, 200}, Box{1, 120}, Box{150, 267}}) {
    Bitmap dst(size.w, size.h);
    ResizeBilinear(src, dst);
    EXPECT_TRUE(dst.SamePixels(ResizeByFormula(src, size.w, size.h))) << size.w << "x" << size.h;
    // The constant source of four bytes a pixel stays as it is and gives the same picture.
    Bitmap dst24(size.w, size.h);
    ResizeBilinear(static_cast<const Bitmap&>(src32), dst24);
    EXPECT_TRUE(dst24.SamePixels(dst)) << size.w << "x" << size.h;
  }
}

TEST(ResizeBilinearTest, EnlargingANarrowSourceStaysInsideItsLastColumn) {
  // Two columns into 1000: the rounded step (66 for 65.536) carries the last positions past
  // column 1, where they take column 1 itself.
  Bitmap src(2, 2);
  Set(src, 0, 0, {0, 0, 0});
  Set(src, 0, 1, {0, 0, 0});
  Set(src, 1, 0, {200, 100, 50});
  Set(src, 1, 1, {200, 100, 50});
  Bitmap dst(1000, 3);
  ResizeBilinear(src, dst);
  const int firstPast = 65536 / 66 + 1;  // the first column whose position reaches x0 = 1
  for (int i = firstPast; i < 1000; ++i) ASSERT_EQ(At(dst, i, 1), (Bgr{200, 100, 50})) << i;
  EXPECT_LT(At(dst, firstPast - 1, 1).b, 200);
}

// The blend in 16-bit lane pairs against the plain loop on the same processor. Noise puts steps
// of every size between neighbours, where the lanes' sums run widest. The sizes: several pieces
// a row, rows shorter than one pair of lanes, shrinking, enlarging at most twice (only the left
// pixels laid out) and more, one column or row, and a row whose lower weight is 65,536.
TEST(BilinearBlendTest, LanePairsGiveThePlainLoopsBytes) {
  if (!BilinearBlendInPairs()) GTEST_SKIP() << "this processor has the plain loop only";
  const Bitmap photo = PhotoCrop("building.jpg", 300, 200, 120, 90);
  const Bitmap noise = test::Noise(120, 90, 7);
  for (const Bitmap* src : {&photo, &noise})
    for (const Box size : {Box{401, 95}, Box{7, 200}, Box{47, 33}, Box{237, 90}, Box{301, 217}, Box{1, 120},
                           Box{121, 1}, Box{150, 267}}) {
      const std::string what =
          (src == &noise ? "noise into " : "photo into ") + std::to_string(size.w) + "x" + std::to_string(size.h);
      Bitmap pairs(size.w, size.h), plain(size.w, size.h);
      ResizeBilinear(*src, pairs, BilinearBlend::Fastest);
      ResizeBilinear(*src, plain, BilinearBlend::Plain);
      EXPECT_TRUE(pairs.SamePixels(plain)) << "resize, " << what;
      // A 32-bit target is blended through a row of its own.
      for (const PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf32bit}) {
        Bitmap pairs2(size.w, size.h, format), plain2(size.w, size.h, format);
        ResampleBilinear(*src, pairs2, BilinearBlend::Fastest);
        ResampleBilinear(*src, plain2, BilinearBlend::Plain);
        EXPECT_TRUE(pairs2.SamePixels(plain2)) << "resample, " << what;
      }
    }
}

TEST_F(RotationTest, BoundingBoxSizesOfTheWorkedAngles) {
  const Bitmap square = Pattern(100, 100);
  Bitmap dst;
  RotateToBoundingBox(ctx, square, dst, 45);
  EXPECT_EQ(dst.Width(), 142);
  EXPECT_EQ(dst.Height(), 142);
  EXPECT_EQ(At(dst, 0, 0), kWhite);
  EXPECT_EQ(At(dst, 141, 141), kWhite);
  EXPECT_EQ(At(dst, 71, 71), At(square, 50, 50));

  const Bitmap wide = Pattern(60, 24);
  RotateToBoundingBox(ctx, wide, dst, 90);
  EXPECT_EQ(dst.Width(), 24);
  EXPECT_EQ(dst.Height(), 60);
  EXPECT_EQ(dst.Format(), PixelFormat::pf24bit);

  RotateToBoundingBox(ctx, wide, dst, 0);
  EXPECT_TRUE(dst.SamePixels(wide));
}

TEST_F(RotationTest, QuarterTurnsOfEvenSizesAreExactQuarterTurns) {
  // Positive angles turn clockwise: a point right of the centre moves below it.
  const Bitmap src = Pattern(6, 4);
  Bitmap turned, quarter;
  RotateToBoundingBox(ctx, src, turned, 90);
  RotateQuarterCopy(1, src, quarter);
  EXPECT_TRUE(turned.SamePixels(quarter));
  EXPECT_EQ(At(turned, 3, 0), At(src, 0, 0));  // top left goes to the top right
  RotateToBoundingBox(ctx, src, turned, -90);
  RotateQuarterCopy(0, src, quarter);
  EXPECT_TRUE(turned.SamePixels(quarter));
  EXPECT_EQ(At(turned, 0, 5), At(src, 0, 0));  // top left goes to the bottom left
}

TEST_F(RotationTest, EveryRotationFollowsTheMappingOnAPhoto) {
  const Bitmap photo = PhotoCrop("coffee.png", 150, 120, 121, 87);
  Bitmap photo32(photo);
  photo32.SetPixelFormat(PixelFormat::pf32bit);
  for (int y = 0; y < photo32.Height(); ++y)
    for (int x = 0; x < photo32.Width(); ++x) photo32.ScanLine(y)[x * 4 + 3] = static_cast<std::uint8_t>(x + 2 * y);
  for (const int angle : {1, 17, 30, 45, -45, 60, -73, 120, 180, -179, 271, 359, 1000}) {
    const Box box = BoundingBoxByFormula(photo.Width(), photo.Height(), angle);
    Bitmap dst;
    RotateToBoundingBox(ctx, photo, dst, angle);
    ASSERT_TRUE(dst.SamePixels(RotateByFormula(photo, box.w, box.h, angle))) << angle;
    RotateToBoundingBoxAlpha(photo32, dst, angle);
    ASSERT_TRUE(dst.SamePixels(RotateByFormula(photo32, box.w, box.h, angle))) << angle;
    dst = Bitmap(5, 5);
    RotateKeepingSize(ctx, photo, dst, angle);
    ASSERT_TRUE(dst.SamePixels(RotateByFormula(photo, photo.Width(), photo.Height(), angle))) << angle;
  }
}

// A narrow, tall picture: its turned rows split into several tiles of columns and its height
// into several bands of rows, and near 90 degrees each row's covered run is a few pixels long.
TEST_F(RotationTest, TallPicturesFollowTheMappingAcrossTilesAndBands) {
  const Bitmap photo = PhotoCrop("rocket.jpg", 200, 40, 67, 301);
  for (const int angle : {33, -89, 90, 91, -150}) {
    const Box box = BoundingBoxByFormula(photo.Width(), photo.Height(), angle);
    Bitmap dst;
    RotateToBoundingBox(ctx, photo, dst, angle);
    ASSERT_TRUE(dst.SamePixels(RotateByFormula(photo, box.w, box.h, angle))) << angle;
    RotateKeepingSize(ctx, photo, dst, angle);
    ASSERT_TRUE(dst.SamePixels(RotateByFormula(photo, photo.Width(), photo.Height(), angle))) << angle;
  }
}

TEST_F(RotationTest, TurningAPictureIntoItself) {
  const Bitmap src = Pattern(21, 13);
  Bitmap bmp(src), expected;
  RotateToBoundingBox(ctx, bmp, bmp, 30);
  RotateToBoundingBox(ctx, src, expected, 30);
  EXPECT_TRUE(bmp.SamePixels(expected));
  bmp = src;
  RotateKeepingSize(ctx, bmp, bmp, -40);
  RotateKeepingSize(ctx, src, expected, -40);
  EXPECT_TRUE(bmp.SamePixels(expected));
  bmp = src;
  RotateQuarterCopy(1, bmp, bmp);
  RotateQuarterCopy(1, src, expected);
  EXPECT_TRUE(bmp.SamePixels(expected));
}

TEST_F(RotationTest, AlphaRotationKeepsAlphaAndLeavesUncoveredPixelsTransparentWhite) {
  const Bitmap src = Pattern(30, 20, PixelFormat::pf32bit);
  Bitmap dst;
  RotateToBoundingBoxAlpha(src, dst, 0);
  EXPECT_TRUE(dst.SamePixels(src));
  RotateToBoundingBoxAlpha(src, dst, 45);
  ASSERT_EQ(dst.Format(), PixelFormat::pf32bit);
  EXPECT_EQ(At(dst, 0, 0), kWhite);
  EXPECT_EQ(AlphaAt(dst, 0, 0), 0);
  // A 24-bit brush counts as opaque.
  Bitmap src24(src);
  src24.SetPixelFormat(PixelFormat::pf24bit);
  RotateToBoundingBoxAlpha(src24, dst, 0);
  EXPECT_EQ(At(dst, 4, 4), At(src, 4, 4));
  EXPECT_EQ(AlphaAt(dst, 4, 4), 255);
}

TEST_F(RotationTest, ProgressIsPassOneForwardAndPassThreeBack) {
  host.form1.Running = true;
  // 101 target rows: reports at rows 100, 50 and 0.
  Bitmap dst;
  RotateToBoundingBox(ctx, Pattern(101, 30), dst, 90);
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{0, 16, 33}));
  EXPECT_EQ(host.form1.progressBegins, 1);
  host.form1.progressPositions.clear();
  RotateToBoundingBox(ctx, Pattern(30, 101), dst, 0);
  // (0, 47, 95 of 100) in pass 3 of 3.
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{66, 82, 98}));
  EXPECT_EQ(host.form1.progressEnds, 0);
}

TEST_F(RotationTest, PreviewModeDrawsItsLineInsteadOfProgress) {
  host.form1.Running = true;
  host.form4.visible = true;
  host.form4.preview.Fill(clBlack);
  Bitmap dst;
  RotateToBoundingBox(ctx, Pattern(20, 20), dst, 90);
  EXPECT_TRUE(host.form1.progressPositions.empty());
  // The forward turn ends at x = 100 (the end point is not drawn).
  const Bgr line{0xFF, 0xBE, 0x80};
  EXPECT_EQ(At(host.form4.preview, 0, 198), line);
  EXPECT_EQ(At(host.form4.preview, 99, 199), line);
  EXPECT_EQ(At(host.form4.preview, 100, 199), (Bgr{0, 0, 0}));
  EXPECT_EQ(host.form4.previewRefreshes, 2);  // rows 10 and 0
  RotateToBoundingBox(ctx, dst, dst, -90);
  EXPECT_EQ(At(host.form4.preview, 199, 198), line);
}

TEST_F(RotationTest, CancelStopsAtOnceLeavingTheRowsNotReached) {
  const Bitmap src = Pattern(20, 120);
  Bitmap dst(20, 120);
  dst.Fill(RGB(255, 0, 0));
  host.application.cancelAtPoll = 1;  // the first poll is at row 100
  RotateToBoundingBox(ctx, src, dst, 0);
  for (int y = 101; y < 120; ++y) ASSERT_EQ(At(dst, 7, y), At(src, 7, y)) << y;
  EXPECT_EQ(At(dst, 7, 100), (Bgr{0, 0, 255}));
  EXPECT_EQ(At(dst, 7, 0), (Bgr{0, 0, 255}));

  host.form2.CancelRequested = false;
  host.application.polls = 0;
  dst.Fill(RGB(255, 0, 0));
  RotateKeepingSize(ctx, src, dst, 0);
  EXPECT_EQ(At(dst, 7, 101), At(src, 7, 101));
  EXPECT_EQ(At(dst, 7, 100), (Bgr{0, 0, 255}));

  // A picture of another size keeps in the rows not reached what enlarging it leaves there:
  // its own pixels where it reaches, white beyond.
  host.form2.CancelRequested = false;
  host.application.polls = 0;
  dst = Bitmap(10, 130);
  dst.Fill(RGB(255, 0, 0));
  RotateToBoundingBox(ctx, src, dst, 0);
  ASSERT_EQ(dst.Width(), 20);
  ASSERT_EQ(dst.Height(), 120);
  EXPECT_EQ(At(dst, 15, 101), At(src, 15, 101));
  for (const int y : {0, 100}) {
    EXPECT_EQ(At(dst, 9, y), (Bgr{0, 0, 255})) << y;
    EXPECT_EQ(At(dst, 10, y), kWhite) << y;
  }
}

// The centre turned straight into its own picture is the middle of the whole turn, left and top
// at (box - size) div 2; a centre larger than the box is refused with nothing done.
TEST_F(RotationTest, TurningIntoTheCentreCutsTheWholeTurn) {
  const Bitmap photo = PhotoCrop("coffee.png", 150, 120, 121, 87);
  for (const int angle : {0, 30, -45, 90, 123, -181}) {
    Bitmap whole;
    RotateToBoundingBox(ctx, photo, whole, angle);
    for (const auto& [w, h] : {std::pair{87, 87}, std::pair{60, 41}, std::pair{1, 1}}) {
      SCOPED_TRACE(::testing::Message() << angle << " degrees, " << w << " x " << h);
      Bitmap centre = Pattern(5, 5);
      ASSERT_TRUE(RotateToBoundingBoxCentre(ctx, photo, centre, angle, w, h));
      Bitmap expected(w, h);
      expected.canvas().BitBlt(0, 0, w, h, whole, (whole.Width() - w) / 2, (whole.Height() - h) / 2);
      EXPECT_TRUE(centre.SamePixels(expected));
    }
  }
  Bitmap kept = Pattern(3, 3);
  host.application.polls = 0;
  EXPECT_FALSE(RotateToBoundingBoxCentre(ctx, photo, kept, 0, 122, 87));
  EXPECT_FALSE(RotateToBoundingBoxCentre(ctx, photo, kept, 0, 0, 87));
  EXPECT_TRUE(kept.SamePixels(Pattern(3, 3)));
  EXPECT_EQ(host.application.polls, 0);
}

// A cancel in the centre's turn leaves in the rows not reached the centre of the old picture as
// enlarging it to the bounding box leaves it.
TEST_F(RotationTest, CancelledCentreKeepsTheOldPicturesCentre) {
  const Bitmap src = Pattern(20, 120), before = Pattern(30, 60);
  Bitmap dst(before);
  host.application.cancelAtPoll = 1;  // at row 100 of the bounding box, 90 of the centre
  ASSERT_TRUE(RotateToBoundingBoxCentre(ctx, src, dst, 0, 10, 100));
  ASSERT_EQ(dst.Width(), 10);
  for (int y = 91; y < 100; ++y) ASSERT_EQ(At(dst, 3, y), At(src, 8, y + 10)) << y;
  for (int y = 0; y < 50; ++y) ASSERT_EQ(At(dst, 3, y), At(before, 8, y + 10)) << y;
  for (int y = 50; y <= 90; ++y) ASSERT_EQ(At(dst, 3, y), kWhite) << y;
}

TEST_F(RotationTest, KeepingSizeEnlargesOnlyForFortyDegrees) {
  host.form1.Running = true;
  const Bitmap src = Pattern(100, 100);
  Bitmap dst;
  RotateKeepingSize(ctx, src, dst, 40);
  EXPECT_EQ(dst.Width(), 141);
  EXPECT_EQ(dst.Height(), 141);
  // Rows 100, 50, 0 of 141: (81, 111, 141 of 141) in pass 1 of 3.
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{19, 26, 33}));

  host.form1.progressPositions.clear();
  RotateKeepingSize(ctx, src, dst, -40);
  EXPECT_EQ(dst.Width(), 100);
  EXPECT_EQ(dst.Height(), 100);
  EXPECT_EQ(At(dst, 0, 0), kWhite);
  EXPECT_EQ(At(dst, 99, 0), kWhite);
  EXPECT_EQ(At(dst, 50, 50), At(src, 50, 50));
  // Row 50 reports 70 of 100 in pass 3 of 3; row 0 reports 100 of 100, which ends the display.
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{90}));
  EXPECT_EQ(host.form1.progressEnds, 1);

  host.form1.progressPositions.clear();
  for (const int angle : {30, 39, 41}) {
    RotateKeepingSize(ctx, src, dst, angle);
    EXPECT_EQ(dst.Width(), 100) << angle;
    EXPECT_EQ(dst.Height(), 100) << angle;
  }
  EXPECT_TRUE(host.form1.progressPositions.empty());
  EXPECT_TRUE(host.application.messages.empty());
}

TEST_F(RotationTest, KeepingSizeInTwoPartsPollsAndTurnsAsInOne) {
  host.form1.Running = true;
  const Bitmap src = Pattern(100, 60);
  for (const int angle : {40, -40, 0, 17, 123}) {
    Bitmap whole, quiet;
    host.form1.progressPositions.clear();
    RotateKeepingSize(ctx, src, whole, angle);
    const std::vector<int> progress = host.form1.progressPositions;
    host.form1.progressPositions.clear();
    RotateKeepingSizePolls(ctx, src.Width(), src.Height(), angle);
    EXPECT_EQ(host.form1.progressPositions, progress) << angle;
    RotateKeepingSizeQuiet(src, quiet, angle);
    EXPECT_TRUE(quiet.SamePixels(whole)) << angle;
  }
  // A cancel ends the polls where it ends the turn's.
  host.form1.progressPositions.clear();
  host.form2.CancelRequested = true;
  RotateKeepingSizePolls(ctx, src.Width(), src.Height(), 40);
  EXPECT_TRUE(host.form1.progressPositions.empty());
}

TEST_F(RotationTest, KeepingSizeTurnsAFailedAllocationIntoACancelledRun) {
  // 40 degrees turns 30000 x 1 into 22982 x 19285, beyond what a picture may hold.
  RecordingMainWindow form1(host);
  form1.Running = true;
  EffectContext recording{form1, host.form4, host.form2, host.repository, host.application};
  const Bitmap src(30000, 1);
  Bitmap dst(3, 3);
  RotateKeepingSize(recording, src, dst, 40);
  ASSERT_EQ(host.application.messages.size(), 1u);
  EXPECT_EQ(host.application.messages[0], kNotEnoughMemory);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_TRUE(host.form2.BatchCancelled);
  EXPECT_EQ(form1.progressEnds, 1);
  EXPECT_EQ(form1.image2Shown, 1);
  EXPECT_EQ(dst.Width(), 3);
}

TEST(RotateQuarterTest, ThereAndBackReturnsTheOriginal) {
  const Bitmap src = Pattern(7, 4);
  Bitmap turned, back;
  RotateQuarterCopy(0, src, turned);
  ASSERT_EQ(turned.Width(), 4);
  ASSERT_EQ(turned.Height(), 7);
  EXPECT_EQ(At(turned, 0, 6), At(src, 0, 0));  // counter-clockwise: top left to bottom left
  EXPECT_EQ(At(turned, 3, 0), At(src, 6, 3));
  RotateQuarterCopy(1, turned, back);
  EXPECT_TRUE(back.SamePixels(src));

  Bitmap bmp(src);
  RotateQuarter(bmp, 90);
  Bitmap clockwise;
  RotateQuarterCopy(1, src, clockwise);
  EXPECT_TRUE(bmp.SamePixels(clockwise));
  EXPECT_EQ(At(bmp, 3, 0), At(src, 0, 0));  // clockwise: top left to top right
  RotateQuarter(bmp, -90);
  EXPECT_TRUE(bmp.SamePixels(src));
  RotateQuarter(bmp, 0);  // any angle but 90 turns counter-clockwise
  EXPECT_TRUE(bmp.SamePixels(turned));
}

TEST(RotateQuarterTest, FourBytesAPixelTurnOpaque) {
  const Bitmap src = Pattern(5, 3, PixelFormat::pf32bit);
  Bitmap bmp(src);
  RotateQuarter(bmp, 90);
  ASSERT_EQ(bmp.Format(), PixelFormat::pf32bit);
  ASSERT_EQ(bmp.Width(), 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(At(bmp, 2 - r, c), At(src, c, r));
      EXPECT_EQ(AlphaAt(bmp, 2 - r, c), 255);
    }
}

TEST(RotateQuarterTest, LargePictureCrossingManyTiles) {
  const Bitmap src = PhotoCrop("rocket.jpg", 0, 0, 203, 131);
  Bitmap turned;
  RotateQuarterCopy(1, src, turned);
  for (int r = 0; r < 131; r += 13)
    for (int c = 0; c < 203; c += 7) ASSERT_EQ(At(turned, 130 - r, c), At(src, c, r));
  RotateQuarter(turned, -90);
  EXPECT_TRUE(turned.SamePixels(src));
}

TEST_F(RotationTest, OnePixelWideAndHighPicturesThroughEveryRoutine) {
  host.form1.Running = true;
  for (const Box size : {Box{1, 9}, Box{9, 1}, Box{1, 1}, Box{2, 1}}) {
    const Bitmap src = Pattern(size.w, size.h);
    const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
    Bitmap dst(5, 7);
    ResampleBilinear(src, dst);
    dst = Bitmap(5, 7);
    ResizeBilinear(src, dst);
    dst = Bitmap(size.w * 3, size.h * 3);
    ResizeBilinear(src, dst);
    EXPECT_EQ(At(dst, 0, 0), At(src, 0, 0)) << what;
    for (const int angle : {0, 30, 90, -40, 40, 180}) {
      RotateToBoundingBox(ctx, src, dst, angle);
      const Box box = BoundingBoxByFormula(size.w, size.h, angle);
      ASSERT_TRUE(dst.SamePixels(RotateByFormula(src, box.w, box.h, angle))) << what << " " << angle;
      RotateKeepingSize(ctx, src, dst, angle);
      Bitmap src32(src);
      src32.SetPixelFormat(PixelFormat::pf32bit);
      RotateToBoundingBoxAlpha(src32, dst, angle);
    }
    RotateToBoundingBox(ctx, src, dst, 0);
    EXPECT_TRUE(dst.SamePixels(src)) << what;
    RotateQuarterCopy(1, src, dst);
    EXPECT_EQ(dst.Width(), size.h);
    Bitmap bmp(src);
    RotateQuarter(bmp, 90);
    RotateQuarter(bmp, -90);
    EXPECT_TRUE(bmp.SamePixels(src)) << what;
    CropBitmap(bmp, 0, 0, 1, 1);
    EXPECT_EQ(At(bmp, 0, 0), At(src, 0, 0));
    InvertColors(bmp);
  }
  EXPECT_TRUE(host.application.messages.empty());
}
