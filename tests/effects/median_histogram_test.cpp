/*
 * Checks two square median filters, histogram equalisation and byte sorting against values counted
 * by hand and against slow reference versions. The references rebuild every window from scratch,
 * and the filters must match them pixel for pixel. HistogramMedian reads its rank and window
 * length from the shared variables MedianRank and MedianLastIndex, so these have to be set before
 * it is called directly. The two medians differ at the edges and in rank: one works on a widened
 * copy and picks a value just below the middle, the other drops cells outside the picture and
 * takes the true middle. Cancelling, polling and progress are driven and observed through the
 * headless host.
 */
#include "effects/median_histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

#include "effects/headless_host.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::GreyLevels;
using test::Noise;
using test::PhotoCrop;
using test::Uniform;

namespace {

// Works on three bytes a pixel only, with red as the third byte. The pictures read through it are
// grey, so one channel stands for all.
int Red(const Bitmap& b, int x, int y) { return b.ScanLine(y)[x * 3 + 2]; }

// The square median counted afresh for every window of the widened copy, as HistogramMedian
// counts it, starting at the window's smallest value.
Bitmap MedianByCountingEveryWindow(const Bitmap& src, int size) {
  const int s = std::clamp(size, 2, 11), w = src.Width(), h = src.Height();
  // The margin of 2 * s holds the windows that reach past the right and bottom edges: the last
  // column read is w - 1 + offset + s - 1, which is below w + 2 * s.
  Bitmap p(w + 2 * s, h + 2 * s);
  // The order matters: the last copy, at (s, s), is the picture itself and must lie on top. The
  // first three show only in the margin above and to the left of it, while the right and bottom
  // margins stay undrawn.
  p.canvas().Draw(0, 0, src);
  p.canvas().Draw(0, s, src);
  p.canvas().Draw(s, 0, src);
  p.canvas().Draw(s, s, src);
  // For s = 3 the rank is 4 and the last index 8; for s = 2 they are 1 and 3. HistogramMedian
  // below depends on both.
  MedianRank = (s * s - 1) >> 1;
  MedianLastIndex = s * s - 1;
  Bitmap out(w, h);
  std::vector<std::int16_t> window(s * s);
  // The picture starts at column s of the copy, so for s = 3 the offset 2 makes the window x - 1
  // to x + 1. For s = 2 the offset 1 gives x - 1 to x, which leans up and left.
  const int offset = s - (s >> 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int smallest = 255;
        for (int k = 0; k < s * s; ++k) {
          window[k] = p.ScanLine(y + offset + k / s)[(x + offset + k % s) * 3 + c];
          smallest = std::min<int>(smallest, window[k]);
        }
        out.ScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(HistogramMedian(window, smallest));
      }
  return out;
}

// The clipped median with every window collected and sorted.
Bitmap ClippedMedianBySorting(const Bitmap& src, int size) {
  // Integer division makes sizes 2 and 3 share radius 1. A negative size ends at radius 0, a
  // window of one pixel.
  const int r = std::max(size / 2, 0), w = src.Width(), h = src.Height();
  Bitmap out(w, h);
  std::vector<std::uint8_t> values;
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y)
      for (int c = 0; c < 3; ++c) {
        values.clear();
        for (int px = x - r; px <= x + r; ++px)
          for (int py = y - r; py <= y + r; ++py)
            if (px >= 0 && px < w && py >= 0 && py < h)
              values.push_back(src.ScanLine(py)[px * src.BytesPerPixel() + c]);
        SortByteArray(values, true);
        const std::size_t n = values.size();
        // Clipping at an edge can leave an even number of values, and then the two middle ones are
        // averaged and rounded down. The centre pixel is always inside, so n is at least 1.
        const int v = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        out.ScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(v);
      }
  return out;
}

class MedianTest : public test::HeadlessTest<> {};

}  // namespace

TEST(HistogramMedianTest, RankIsOneBelowTheMiddle) {
  struct Case {
    int s;
    std::vector<std::int16_t> values;
    int expected;
  };
  // Holds 220 down to 100, so the answer cannot come from the order of the input. The 60th
  // smallest is 100 + 59 = 159.
  std::vector<std::int16_t> big(121);
  std::iota(big.begin(), big.end(), 100);
  std::reverse(big.begin(), big.end());
  const Case cases[] = {
      {3, {9, 1, 8, 2, 7, 3, 6, 4, 5}, 4},  // the 4th of 9, not the 5th
      {2, {7, 3, 9, 5}, 3},                  // rank 1: the smallest
      {11, big, 159},                        // the 60th of 100..220
      {3, {5, 5, 5, 5, 9, 9, 9, 9, 9}, 5},
  };
  for (const auto& c : cases) {
    MedianRank = (c.s * c.s - 1) >> 1;
    MedianLastIndex = c.s * c.s - 1;
    const int smallest = *std::min_element(c.values.begin(), c.values.end());
    EXPECT_EQ(HistogramMedian(c.values, smallest), c.expected) << "s = " << c.s;
    // The second argument is only a level to start from: any start at or below the smallest value
    // must give the same median.
    EXPECT_EQ(HistogramMedian(c.values, 0), c.expected) << "s = " << c.s;
  }
}

// MedianLastIndex promises 121 values but the vector holds three, so counting has to stop at the
// vector's end.
TEST(HistogramMedianTest, ShortWindowIsCountedAsFarAsItGoes) {
  MedianRank = 60;
  MedianLastIndex = 120;
  const std::vector<std::int16_t> three = {1, 2, 3};
  EXPECT_EQ(HistogramMedian(three, 0), 0);  // no level reaches the rank
}

TEST_F(MedianTest, KnownWindows) {
  // s = 3 around the centre of a 3 x 3 picture holding 1..9: the window is the picture.
  const Bitmap nine = GreyLevels(3, 3, {9, 2, 7, 4, 5, 6, 3, 8, 1});
  Bitmap dst;
  MedianFilter(ctx, nine, dst, 3, 1, 1);
  // The rank for s = 3 is 4, so the 4th smallest of 1 to 9 is taken.
  EXPECT_EQ(Red(dst, 1, 1), 4);
  // s = 2: pixel (1, 1)'s window is columns and rows 0..1, its smallest value.
  const Bitmap four = GreyLevels(2, 2, {40, 20, 30, 10});
  MedianFilter(ctx, four, dst, 2, 1, 1);
  EXPECT_EQ(Red(dst, 1, 1), 10);
  // Sizes outside 2..11 are limited.
  Bitmap clamped, two;
  const Bitmap noise = Noise(9, 8, 1);
  MedianFilter(ctx, noise, clamped, -4, 1, 1);
  MedianFilter(ctx, noise, two, 2, 1, 1);
  EXPECT_TRUE(clamped.SamePixels(two));
  MedianFilter(ctx, noise, clamped, 40, 1, 1);
  MedianFilter(ctx, noise, two, 11, 1, 1);
  EXPECT_TRUE(clamped.SamePixels(two));
}

TEST_F(MedianTest, OneColourAndTheWhiteBands) {
  const Bitmap flat = Uniform(15, 12, RGB(30, 60, 90));
  Bitmap dst;
  // At the bottom right corner only 2 x 2 of the 9 cells lie in the picture and the other 5 are
  // white. Those 4 just reach rank 4, so the colour survives there.
  MedianFilter(ctx, flat, dst, 3, 1, 1);
  EXPECT_TRUE(dst.SamePixels(flat));
  // With s = 11 the same corner has 6 x 6 = 36 cells in the picture, short of rank 60, so white
  // wins.
  MedianFilter(ctx, flat, dst, 11, 1, 1);
  EXPECT_EQ(dst.canvas().Pixel(14, 11), clWhite);  // 85 of its 121 cells are white
  // The top left corner keeps its colour because the margin on that side is filled with shifted
  // copies of the picture.
  EXPECT_EQ(dst.canvas().Pixel(0, 0), RGB(30, 60, 90));
  EXPECT_EQ(dst.Width(), 15);
  EXPECT_EQ(dst.Height(), 12);
}

TEST_F(MedianTest, SlidingWindowEqualsCountingEveryWindow) {
  // Narrower and wider than the side, and wide enough for many rows of lanes side by side.
  const Bitmap inputs[] = {Noise(23, 17, 2), Noise(19, 14, 3, 4), Noise(1, 13, 4), Noise(13, 1, 5),
                           Noise(1, 1, 6), Noise(3, 30, 7, 3), Noise(77, 9, 17), Noise(4, 3, 18),
                           Noise(2, 6, 22)};
  // Where a side is shorter than s, the shifted copies do not fill the margin and a gap stays
  // between them. The filter has to reproduce that gap too.
  for (const Bitmap& in : inputs)
    for (int s = 2; s <= 11; ++s) {
      Bitmap dst;
      MedianFilter(ctx, in, dst, s, 1, 1);
      EXPECT_TRUE(dst.SamePixels(MedianByCountingEveryWindow(in, s)))
          << in.Width() << "x" << in.Height() << " s = " << s;
    }
}

TEST_F(MedianTest, SlidingWindowOnAPhotograph) {
  const Bitmap crop = PhotoCrop("building.jpg", 300, 200, 48, 36);
  Bitmap crop32(crop);
  crop32.SetPixelFormat(PixelFormat::pf32bit);
  for (const int s : {2, 3, 4, 5, 6, 11}) {
    Bitmap dst;
    MedianFilter(ctx, crop, dst, s, 1, 1);
    EXPECT_TRUE(dst.SamePixels(MedianByCountingEveryWindow(crop, s))) << "s = " << s;
    // Four bytes a pixel: the same colours.
    Bitmap dst32;
    MedianFilter(ctx, crop32, dst32, s, 1, 1);
    EXPECT_TRUE(dst32.SamePixels(dst)) << "s = " << s;
  }
}

TEST_F(MedianTest, CancelLeavesTheTargetAsItWas) {
  const Bitmap noise = Noise(20, 20, 8);
  // The size differs from the source on purpose: a cancelled run must neither resize the target
  // nor write to it.
  Bitmap dst = Uniform(7, 5, RGB(1, 2, 3));
  const Bitmap before(dst);
  host.application.cancelAtPoll = 3;
  MedianFilter(ctx, noise, dst, 5, 1, 1);
  EXPECT_EQ(host.application.polls, 3);
  EXPECT_TRUE(dst.SamePixels(before));
  EXPECT_EQ(dst.Width(), 7);
}

TEST_F(MedianTest, PollsOutsideThePreviewAndReportsEveryWindowRow) {
  host.form1.Running = true;
  const Bitmap noise = Noise(10, 20, 9);
  Bitmap dst;
  MedianFilter(ctx, noise, dst, 3, 1, 2);
  EXPECT_EQ(host.application.polls, 20 + 3);  // window rows 0..H + s - 1
  EXPECT_EQ(host.form1.progressBegins, 1);
  EXPECT_EQ(host.form1.progressEnds, 0);  // pass 1 of 2 leaves the display open
  // The divisor is H - s - 1 = 16 while the rows run to 22, so 2222 div 16 = 138 passes 100 before
  // it is halved for two passes.
  EXPECT_EQ(host.form1.progressPositions.back(), 69);  // (22 * 101 div 16) div 2

  host.form4.visible = true;
  host.application.polls = 0;
  Bitmap preview;
  MedianFilter(ctx, noise, preview, 3, 1, 2);
  EXPECT_EQ(host.application.polls, 0);
  EXPECT_TRUE(preview.SamePixels(dst));
}

// The progress formula divides by H - s - 1, which is 0 here. The display must be left alone, yet
// the filter still has to deliver its full result.
TEST_F(MedianTest, ShortPicturesSkipTheProgressCalls) {
  host.form1.Running = true;
  const Bitmap noise = Noise(6, 4, 10);  // H - s - 1 = 0
  Bitmap dst;
  MedianFilter(ctx, noise, dst, 3, 1, 1);
  EXPECT_TRUE(host.form1.progressPositions.empty());
  EXPECT_EQ(host.form1.progressBegins, 0);
  EXPECT_TRUE(dst.SamePixels(MedianByCountingEveryWindow(noise, 3)));
}

TEST(EqualizeHistogramTest, TwoLevelsAndPlainEqualisation) {
  Bitmap two(2, 1);
  two.canvas().SetPixel(0, 0, RGB(0, 0, 0));
  two.canvas().SetPixel(1, 0, RGB(255, 255, 255));
  EqualizeHistogram(two, 0.2f);  // T = 2, cdf[0] = 1, cdf[255] = 2
  // A count of 1 weighs 1 whatever the exponent, so level 0 becomes 255 / 2 * 1 = 127.5, cut to
  // 127.
  EXPECT_EQ(two.canvas().Pixel(0, 0), RGB(127, 127, 127));
  EXPECT_EQ(two.canvas().Pixel(1, 0), RGB(255, 255, 255));

  // Exponent 1 on counts 2, 1, 1: cdf 2, 3, 4 of T = 4. Each channel has its own histogram.
  Bitmap four(4, 1, PixelFormat::pf32bit);
  four.canvas().SetPixel(0, 0, RGB(0, 9, 50));
  four.canvas().SetPixel(1, 0, RGB(0, 9, 50));
  four.canvas().SetPixel(2, 0, RGB(100, 9, 60));
  four.canvas().SetPixel(3, 0, RGB(200, 9, 70));
  EqualizeHistogram(four, 1.0f);
  EXPECT_EQ(four.Format(), PixelFormat::pf24bit);
  // Red and blue give 255 / 4 * 2 = 127. Green has the single level 9, which holds the whole total
  // and so goes to 255.
  EXPECT_EQ(four.canvas().Pixel(0, 0), RGB(127, 255, 127));
  EXPECT_EQ(four.canvas().Pixel(2, 0), RGB(191, 255, 191));
  EXPECT_EQ(four.canvas().Pixel(3, 0), RGB(255, 255, 255));
}

TEST(EqualizeHistogramTest, WeightsFollowTheSinglePrecisionExponent) {
  // Counts 1 and 31, weights 1 and 31^0.2 with the exponent taken as a single.
  Bitmap b(32, 1);
  b.Fill(RGB(200, 200, 200));
  b.canvas().SetPixel(0, 0, RGB(10, 10, 10));
  EqualizeHistogram(b, 0.2f);
  // 0.2f widened to double is not exactly 0.2, and the result is rounded to single again. The
  // weight is about 1.987, so level 10 maps to 255 / 2.987 = 85, where plain counts would give 255
  // / 32 = 7.
  const float w31 = static_cast<float>(std::exp(static_cast<double>(0.2f) * std::log(31.0)));
  const float total = static_cast<float>(1.0 + w31);
  EXPECT_EQ(GetRValue(b.canvas().Pixel(0, 0)), static_cast<int>(255.0 / total * 1.0f));
  // Dividing and multiplying by the same total need not return exactly 255 before the cut, so the
  // expected value repeats the calculation instead of naming 255.
  EXPECT_EQ(GetRValue(b.canvas().Pixel(5, 0)), static_cast<int>(255.0 / total * total));
}

TEST(ChannelHistogramsTest, CountsEachChannel) {
  Bitmap b = Uniform(3, 2, RGB(10, 20, 30));
  b.canvas().SetPixel(2, 1, RGB(10, 21, 255));
  ChannelHistogram r, g, bl;
  // Old contents must be cleared and not added to, which the zero expected at r[0] shows.
  r.fill(99);
  ChannelHistograms(b, r, g, bl);
  EXPECT_EQ(r[10], 6);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(g[20], 5);
  EXPECT_EQ(g[21], 1);
  EXPECT_EQ(bl[30], 5);
  EXPECT_EQ(bl[255], 1);
}

TEST(CumulateHistogramTest, SumsRoundToSingle) {
  HistogramWeights w{};
  w[0] = 16777216.0f;  // 2^24: adding 1 is lost in single precision
  w[1] = 1.0f;
  w[2] = 2.0f;
  w[255] = 0.5f;
  const HistogramWeights cdf = CumulateHistogram(w);
  EXPECT_EQ(cdf[0], 16777216.0f);
  EXPECT_EQ(cdf[1], 16777216.0f);
  // Tells rounding at each step from rounding at the end: a sum kept in double would reach 2^24 +
  // 3 here and round to 16777220.
  EXPECT_EQ(cdf[2], 16777218.0f);
  EXPECT_EQ(cdf[254], 16777218.0f);
  EXPECT_EQ(cdf[255], 16777218.0f);
}

TEST(SortByteArrayTest, BothDirections) {
  std::vector<std::uint8_t> a = {3, 1, 2, 1};
  SortByteArray(a, true);
  EXPECT_EQ(a, (std::vector<std::uint8_t>{1, 1, 2, 3}));
  a = {3, 1, 2, 1};
  SortByteArray(a, false);
  EXPECT_EQ(a, (std::vector<std::uint8_t>{3, 2, 1, 1}));
  std::vector<std::uint8_t> none;
  SortByteArray(none, true);
  EXPECT_TRUE(none.empty());
  std::vector<std::uint8_t> ends = {255, 0, 255, 0};
  SortByteArray(ends, true);
  EXPECT_EQ(ends, (std::vector<std::uint8_t>{0, 0, 255, 255}));
}

TEST_F(MedianTest, ClippedMedianOfSize0And1IsACopy) {
  const Bitmap noise = Noise(9, 7, 11);
  // Each of these sizes gives radius 0, so every window is the pixel itself.
  for (const int size : {0, 1, -3}) {
    const Bitmap out = CreateMedianFiltered(ctx, noise, size);
    EXPECT_TRUE(out.SamePixels(noise)) << size;
  }
}

TEST_F(MedianTest, ClippedMedianCornerTakesTheMeanOfItsMiddlePair) {
  // The corner's window is the four pixels 10, 50, 20, 200: (20 + 50) div 2.
  const Bitmap b = GreyLevels(3, 3, {10, 50, 7, 20, 200, 7, 7, 7, 7});
  for (const int size : {2, 3}) {
    const Bitmap out = CreateMedianFiltered(ctx, b, size);
    EXPECT_EQ(Red(out, 0, 0), 35) << size;
    EXPECT_EQ(Red(out, 1, 1), 7) << size;  // nine values, the 5th
  }
}

TEST_F(MedianTest, ClippedMedianEqualsSortingEveryWindow) {
  Bitmap crop32 = PhotoCrop("coffee.png", 120, 80, 30, 24);
  crop32.SetPixelFormat(PixelFormat::pf32bit);
  const Bitmap inputs[] = {Noise(17, 12, 12), Noise(15, 11, 13, 3), Noise(1, 9, 14), Noise(9, 1, 15),
                           PhotoCrop("coffee.png", 120, 80, 30, 24), Noise(70, 13, 19), Noise(4, 5, 20),
                           Noise(6, 6, 21), crop32, Noise(2, 6, 23)};
  // On the 4 x 5 and 6 x 6 pictures, sizes 10 and 11 have radius 5 and every window covers the
  // whole picture, clipped on several sides at once.
  for (const Bitmap& in : inputs)
    for (int size = 2; size <= 11; ++size) {
      const Bitmap out = CreateMedianFiltered(ctx, in, size);
      EXPECT_TRUE(out.SamePixels(ClippedMedianBySorting(in, size)))
          << in.Width() << "x" << in.Height() << " size " << size;
    }
}

TEST_F(MedianTest, ClippedMedianCancelReturnsTheColumnsDoneAndSaysSo) {
  const Bitmap noise = Noise(8, 6, 16);
  const Bitmap full = CreateMedianFiltered(ctx, noise, 3);
  EXPECT_FALSE(ctx.Form2.CancelRequested);
  EXPECT_EQ(host.application.polls, 8);  // once per column

  host.application.polls = 0;
  host.application.cancelAtPoll = 3;
  const Bitmap part = CreateMedianFiltered(ctx, noise, 3);
  // The returned picture has its full size even when cut short, so this flag is how a caller
  // learns that it is incomplete. The poll comes before a column's work: cancelling at the third
  // leaves columns 0 and 1 done.
  EXPECT_TRUE(ctx.Form2.CancelRequested);
  ASSERT_EQ(part.Width(), 8);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(part.canvas().Pixel(x, y), x < 2 ? full.canvas().Pixel(x, y) : clWhite) << x << "," << y;
}
