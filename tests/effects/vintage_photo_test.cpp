#include "effects/vintage_photo.h"

#include <gtest/gtest.h>

#include <vector>

#include "effects/headless_host.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::At;
using test::Rgb;
using test::Uniform;

namespace {

Bitmap Grey(const std::vector<std::vector<int>>& rows) {
  Bitmap b(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.canvas().SetPixel(x, y, RGB(rows[y][x], rows[y][x], rows[y][x]));
  return b;
}

// Slots in the order TB1, TB2, TB5, TB3, TB4; the preview leaves out the vignette.
Bitmap RunVintage(HeadlessHost& host, Bitmap src, const std::array<int, 5>& slots, bool preview = true) {
  host.form4.visible = preview;
  host.form4.SetSlots(slots);
  Bitmap dst;
  VintagePhoto(host.Context(), src, dst);
  return dst;
}

}  // namespace

// A uniform picture (200, 150, 100) blurs to itself. Without the paper's defects (TB5 = 0) the
// sepia matrix gives (218, 189, 147); grey v = 150.
TEST(VintagePhoto, UniformPictureWithoutPaperDefects) {
  struct Case {
    int tb1, tb3, tb4;
    Rgb expected;
  };
  const Case cases[] = {
      {0, 255, 127, {200, 150, 100}},  // the blurred source itself
      {0, 0, 140, {163, 163, 163}},    // all grey: v + TB4 - 127
      // Sepia at full strength, then d x 220 / 255 + 140 + 150 x 35 / 255 - 127.
      {255, 220, 140, {221, 196, 159}},
      {255, 255, 127, {218, 189, 147}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "TB1 " << c.tb1 << " TB3 " << c.tb3 << " TB4 " << c.tb4);
    HeadlessHost host;
    const Bitmap dst = RunVintage(host, Uniform(6, 5, RGB(200, 150, 100)), {c.tb1, 127, 0, c.tb3, c.tb4});
    EXPECT_TRUE(dst.SamePixels(Uniform(6, 5, RGB(c.expected.r, c.expected.g, c.expected.b))));
  }
}

// The paper shifts every channel by (190 - p) x TB5 / 50 before the toning: paper of 190 leaves
// the pixel, paper of 180 at TB5 = 100 raises it by 20, paper of 200 lowers it by 20.
TEST(VintagePhoto, PaperShiftsByItsDistanceFrom190) {
  for (const auto& [paper, grey] : {std::pair{190, 150}, std::pair{180, 170}, std::pair{200, 130}}) {
    SCOPED_TRACE(paper);
    HeadlessHost host;
    host.repository.Picture(RepositoryPicture::Image1) = Uniform(1452, 1032, RGB(paper, 0, 0));
    const Bitmap dst = RunVintage(host, Uniform(4, 3, RGB(200, 150, 100)), {0, 127, 100, 0, 127});
    EXPECT_TRUE(dst.SamePixels(Uniform(4, 3, RGB(grey, grey, grey))));
  }
}

// One pass with centre weight 246 (TB2 = 9) worked by hand. The blur works in place: the
// left column takes (1, 0) and (1, 2) as already blurred (251 and 252, not 255), which turns
// its 129 into 128 and the right column's 3 into 2.
TEST(VintagePhoto, BlurPassWorksInPlace) {
  HeadlessHost host;
  const Bitmap src = Grey({{0, 255, 60}, {128, 128, 0}, {255, 255, 60}});
  const Bitmap dst = RunVintage(host, src, {0, 9, 0, 255, 127});
  EXPECT_TRUE(dst.SamePixels(Grey({{0, 251, 60}, {128, 127, 2}, {255, 252, 60}})));
}

// Outside the preview the source is vignetted first; the preview has no vignette and no
// progress. Both set the busy flag and leave it clear.
TEST(VintagePhoto, VignetteOnlyOutsideThePreview) {
  HeadlessHost host;
  const Bitmap src = Uniform(40, 30, RGB(200, 150, 100));
  const std::array<int, 5> plain{0, 9, 0, 255, 127};
  EXPECT_TRUE(RunVintage(host, src, plain, true).SamePixels(src));
  EXPECT_FALSE(host.form1.Running);
  EXPECT_TRUE(host.form1.progressPositions.empty());
  EXPECT_EQ(host.form1.progressBegins, 0);

  const Bitmap full = RunVintage(host, src, plain, false);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_GT(host.form1.progressBegins, 0);
  EXPECT_FALSE(host.form1.displayRunning);
  Bitmap vignetted(src);
  AddVignette(vignetted);
  EXPECT_TRUE(full.SamePixels(RunVintage(host, vignetted, plain, true)));
  EXPECT_LT(At(full, 0, 0).r, 150);
}

// The mask is white inside the inscribed ellipse and darkens outwards without a gap: along
// every row it never gets lighter away from the middle, and it is mirror-symmetric.
TEST(VintagePhoto, VignetteDarkensSmoothlyTowardsTheCorners) {
  for (const auto& [w, h] : {std::pair{200, 100}, std::pair{90, 160}, std::pair{301, 207}}) {
    SCOPED_TRACE(::testing::Message() << w << " x " << h);
    Bitmap bmp = Uniform(w, h, clWhite);
    AddVignette(bmp);
    EXPECT_EQ(At(bmp, w / 2, h / 2).r, 254);
    for (int y = 0; y < h; ++y) {
      for (int x = w / 2; x + 1 < w; ++x) ASSERT_GE(At(bmp, x, y).r, At(bmp, x + 1, y).r) << x << ", " << y;
      for (int x = 0; x < w; ++x) {
        ASSERT_EQ(At(bmp, x, y), At(bmp, w - 1 - x, y)) << x << ", " << y;
        ASSERT_EQ(At(bmp, x, y), At(bmp, x, h - 1 - y)) << x << ", " << y;
      }
    }
    for (int x = 0; x < w; ++x)
      for (int y = h / 2; y + 1 < h; ++y) ASSERT_GE(At(bmp, x, y).r, At(bmp, x, y + 1).r) << x << ", " << y;
    EXPECT_LT(At(bmp, 0, 0).r, 160);
  }
}

// Pictures of one pixel or one row have nothing beside their border to blur with; one pixel
// has no ring to darken either.
TEST(VintagePhoto, TinyPictures) {
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{1, 5}, std::pair{5, 1}, std::pair{2, 2}, std::pair{0, 0}}) {
    for (const bool preview : {true, false}) {
      SCOPED_TRACE(::testing::Message() << w << " x " << h << (preview ? " preview" : " full run"));
      HeadlessHost host;
      const Bitmap dst = RunVintage(host, Uniform(w, h, RGB(200, 150, 100)), {0, 255, 0, 255, 127}, preview);
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      if (w == 1 && h == 1) {
        EXPECT_EQ(At(dst, 0, 0), (preview ? Rgb{200, 150, 100} : Rgb{199, 149, 99}));
      }
    }
  }
}
