/*
 * Runs the raised-stroke painter and its preview variant on small generated pictures in a headless
 * host, and checks the integer schedule behind them separately, without a host. The fixture puts a
 * disc brush into the host's repository before each test. Most painting tests go through one
 * helper that works on a copy of the source and returns the canvas, so results can be compared
 * byte for byte.
 */
#include "painting/raised_strokes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Uniform;
using namespace limnara::raised_strokes;

namespace {

Bitmap Pattern(int w, int h) {
  Bitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.ScanLine(y) + x * 3;
      // Bytes run blue, green, red. Blue jumps at half width, green climbs with y and red wraps at
      // 256, so neighbouring areas differ.
      p[0] = static_cast<std::uint8_t>(x < w / 2 ? 30 : 220);
      p[1] = static_cast<std::uint8_t>(y * 255 / h);
      p[2] = static_cast<std::uint8_t>((x * 5 + y * 3) % 256);
    }
  return b;
}

// A black brush, opaque inside a disc.
Bitmap DiscBrush(int w, int h) {
  Bitmap b(w, h, PixelFormat::pf32bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b.ScanLine(y) + x * 4;
      // Doubled coordinates keep pixel centres whole for even and odd sizes. At 94 x 95 the limit
      // is 8930; the corner gives 93 * 93 + 94 * 94 = 17485 and stays transparent.
      const int dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
      p[0] = p[1] = p[2] = 0;
      p[3] = dx * dx + dy * dy <= w * h ? 255 : 0;
    }
  return b;
}

class Painting10Test : public test::HeadlessTest<> {
 protected:
  // A reference, so assigning to it replaces the repository's own picture.
  Bitmap& brush = host.repository.Picture(RepositoryPicture::PaintBrush3D);
  void SetUp() override { brush = DiscBrush(94, 95); }

  // The sliders come in the order TB1, TB2, TB5, TB3, TB4.
  Bitmap Run(const Bitmap& source, int tb1, int tb2, int tb5, int tb3, int tb4, bool preview = false) {
    Bitmap src(source), dst;
    if (preview)
      Painting10StrokesPreview(ctx, src, dst, tb1, tb2, tb5, tb3, tb4);
    else
      Painting10Strokes(ctx, src, dst, tb1, tb2, tb5, tb3, tb4);
    return dst;
  }
};

}  // namespace

TEST(Painting10ScheduleTest, CounterStartAndRepetitions) {
  EXPECT_EQ(FirstT(0), 1800);
  EXPECT_EQ(FirstT(50), 1825);
  EXPECT_EQ(FirstT(100), 1850);
  EXPECT_EQ(FirstT(255), 1850);
  // The values fit w * h / 40000 with a minimum of 1: 786432 / 40000 gives 19.
  EXPECT_EQ(Repetitions(1024, 768), 19);
  EXPECT_EQ(Repetitions(4000, 3000), 300);
  EXPECT_EQ(Repetitions(100, 100), 1);
  EXPECT_EQ(Repetitions(1, 1), 1);
}

TEST(Painting10ScheduleTest, AttemptsPerRepetitionAtTheDefaults) {
  const int t1 = 4 * 50;
  // The close pairs 1562/1560 and 702/700 pin the places where the count jumps.
  const std::pair<int, int> expected[] = {{1825, 1}, {1571, 1}, {1562, 1}, {1560, 2}, {1000, 19},
                                          {702, 28}, {700, 83},  {200, 132}};
  for (const auto& [t, attempts] : expected) EXPECT_EQ(AttemptsPerRepetition(Steps(t, t1), 50), attempts) << t;
  // TB2 = 0: one attempt for the whole run.
  for (int t = 1800; t >= 0; t -= 7) EXPECT_EQ(AttemptsPerRepetition(Steps(t, 0), 0), 1) << t;
}

TEST_F(Painting10Test, WhiteSourcePaintsTheOneGreyAStrokeLeavesOnWhite) {
  // Colour and light colour are both white, so the shade is white and Diff is 1; a black brush
  // gives ((256 - o) * 255 + ((o * 255 * 255) shr 8)) shr 8 = (65280 - o) shr 8 = 254 for any
  // opacity the fade leaves (5 to 255), and 254 again over 254. Sharpening a uniform 254 keeps it.
  const Bitmap result = Run(Uniform(40, 40, clWhite), 50, 50, 50, 130, 130);
  ASSERT_EQ(result.Width(), 40);
  ASSERT_EQ(result.Height(), 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const std::uint8_t* p = result.ScanLine(y) + x * 3;
      ASSERT_EQ(p[0], 254) << x << "," << y;
      ASSERT_EQ(p[1], 254);
      ASSERT_EQ(p[2], 254);
    }
}

TEST_F(Painting10Test, RepeatsWhateverTheGeneratorHeldBefore) {
  const Bitmap source = Pattern(60, 50);
  RandSeed = 3;
  const Bitmap first = Run(source, 50, 50, 50, 130, 130);
  RandSeed = 0x12345678;
  const Bitmap second = Run(source, 50, 50, 50, 130, 130);
  EXPECT_TRUE(first.SamePixels(second));
  // Two blank canvases would also match each other, so this rules them out.
  EXPECT_FALSE(first.SamePixels(Uniform(60, 50, clWhite)));
  RandSeed = 99;
  EXPECT_TRUE(Run(source, 50, 50, 50, 130, 130, true).SamePixels(Run(source, 50, 50, 50, 130, 130, true)));
}

TEST_F(Painting10Test, SaturationChangesTheSourceInPlace) {
  // Called directly, because Run would hide the change in its copy.
  Bitmap src = Pattern(30, 30), dst;
  const Bitmap before(src);
  Painting10Strokes(ctx, src, dst, 50, 0, 50, 130, 128);  // (128 - 128) * 100 div 128 = 0
  EXPECT_TRUE(src.SamePixels(before));
  Painting10Strokes(ctx, src, dst, 50, 0, 50, 130, 0);  // -100: grey
  // This pixel began as 30, 59, 76, so equal bytes can only come from the call.
  const std::uint8_t* p = src.ScanLine(7) + 11 * 3;
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
}

TEST_F(Painting10Test, CancelStopsBeforeTheEnd) {
  const Bitmap source = Pattern(60, 50);
  const Bitmap whole = Run(source, 50, 50, 50, 130, 130);
  // The first run has already polled, so the count restarts to make 30 refer to the second run.
  host.application.polls = 0;
  host.application.cancelAtPoll = 30;
  const Bitmap partial = Run(source, 50, 50, 50, 130, 130);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_EQ(partial.Width(), 60);
  EXPECT_FALSE(partial.SamePixels(whole));
}

TEST_F(Painting10Test, TinyPicturesAndOddBrushesStayInside) {
  for (const auto& [w, h] : {std::pair{1, 1}, {2, 2}, {3, 3}, {2, 40}, {40, 3}}) {
    const Bitmap r = Run(Pattern(w, h), 0, 50, 50, 130, 130);
    EXPECT_EQ(r.Width(), w);
    EXPECT_EQ(r.Height(), h);
  }
  // A replaced brush can have any size, or no alpha at all.
  Bitmap opaque24(9, 9);
  opaque24.Fill(clBlack);
  for (Bitmap b : {Bitmap(), Bitmap(1, 1, PixelFormat::pf32bit), DiscBrush(1, 200), DiscBrush(300, 3), opaque24}) {
    brush = b;
    for (bool preview : {false, true}) {
      // The double-size switch is on only for the preview runs.
      host.form4.x2Painting10 = preview;
      const Bitmap r = Run(Pattern(45, 35), 150, 50, 50, 130, 130, preview);
      EXPECT_EQ(r.Width(), 45);
    }
  }
}
