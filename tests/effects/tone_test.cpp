/*
 * Checks the tone adjustments pixel by pixel, against values worked out by hand or, for the
 * windowed contrast, against a slow recount of the same formula. Brightness, contrast around a
 * level and vivifying need only a picture; the other operations also take ctx and are steered
 * through host, which holds the running, preview and cancel flags, the average colour and the
 * counts of polls and progress reports. Those flags and counts carry over from one call to the
 * next within a test. A test that runs an operation again therefore resets what the earlier run
 * left behind, above all the poll count and the cancel request.
 */
#include "effects/tone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "effects/headless_host.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::Noise;
using test::PhotoCrop;
using test::Uniform;

namespace {

// Blue, green, red of one pixel.
struct Bgr {
  // The order is that of the bytes in a scan line, the reverse of RGB()'s arguments: RGB(200, 100,
  // 0) reads back as {0, 100, 200}.
  int b, g, r;
  bool operator==(const Bgr&) const = default;
};
Bgr At(const Bitmap& bmp, int x, int y) {
  // Stepping by the picture's own pixel size lets this read 24-bit and 32-bit pictures alike.
  // Nothing checks the range, so x and y must lie inside the picture.
  const std::uint8_t* p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
  return {p[0], p[1], p[2]};
}
// GoogleTest finds this operator through the namespace of Bgr and uses it to print both pixels
// when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Bgr& p) {
  return os << "(b " << p.b << ", g " << p.g << ", r " << p.r << ")";
}

// The local-contrast formula recounting all 81 window cells of the padded copy for every pixel.
void EnhanceContrastByRecounting(const std::int64_t average[3], Bitmap& bmp, int amount) {
  const int w = bmp.Width(), h = bmp.Height();
  // Nine cells are added in each direction. The formula reads from this copy because bmp is
  // overwritten as the loop goes, and later windows still need the original neighbours.
  Bitmap p(w + 18, h + 18);
  // The order of the four draws matters: they overlap, and the last one must win so that pixel (x,
  // y) lies at (x + 9, y + 9). The earlier three fill the left and top margins with picture
  // content, while the right and bottom margins keep the white of a new bitmap.
  p.canvas().Draw(0, 0, bmp);
  p.canvas().Draw(9, 0, bmp);
  p.canvas().Draw(0, 9, bmp);
  p.canvas().Draw(9, 9, bmp);
  // Stopping at h - 2 and w - 2 leaves the last row and column as they were, and a picture one
  // pixel wide or high entirely unchanged.
  for (int y = 0; y <= h - 2; ++y)
    for (int x = 0; x <= w - 2; ++x)
      for (int c = 0; c < 3; ++c) {
        int s = 0;
        // The 9 x 9 window runs four cells to each side of the centre at (x + 9, y + 9).
        for (int py = y + 5; py <= y + 13; ++py)
          for (int px = x + 5; px <= x + 13; ++px) s += p.ScanLine(py)[px * 3 + c];
        const int v = p.ScanLine(y + 9)[(x + 9) * 3 + c];
        // The centre is taken out of the sum, leaving 80 neighbours, whose mean counts twice
        // against the picture-wide average. Each division drops its fraction separately, so
        // merging them would change results.
        const std::int64_t m = (average[c] + 2 * ((s - v) / 80)) / 3;
        const std::int64_t out = v + amount * (v - m) / 100;
        bmp.ScanLine(y)[x * 3 + c] = static_cast<std::uint8_t>(out < 0 ? 0 : (out > 255 ? 255 : out));
      }
}

class ToneTest : public test::HeadlessTest<> {};

}  // namespace

TEST(AdjustBrightnessTest, WorkedValues) {
  struct Case {
    int amount, in, out;
  };
  // A positive amount moves the value that percentage of the way to 255, a negative one towards 0,
  // and the step loses its fraction before it is applied. For 50 on 100 the step is 155 * 50 / 100
  // = 77, giving 177; for -35 on 255 it is 89, giving 166, where scaling by 65 percent would give
  // 165.
  const Case cases[] = {{50, 100, 177}, {100, 0, 255},  {100, 201, 255}, {-100, 255, 0}, {-100, 9, 0},
                        {0, 77, 77},    {-50, 100, 50}, {10, 0, 25},     {-35, 255, 166}};
  for (const auto& c : cases) {
    Bitmap b = Uniform(3, 2, RGB(c.in, c.in, c.in));
    AdjustBrightness(b, c.amount);
    EXPECT_EQ(At(b, 2, 1), (Bgr{c.out, c.out, c.out})) << "amount " << c.amount << " on " << c.in;
  }
}

TEST(AdjustBrightnessTest, MakesThePicture24Bit) {
  Bitmap b(4, 4, PixelFormat::pf32bit);
  b.Fill(RGB(100, 100, 100));
  AdjustBrightness(b, 50);
  EXPECT_EQ(b.Format(), PixelFormat::pf24bit);
  EXPECT_EQ(At(b, 3, 3), (Bgr{177, 177, 177}));
}

TEST(ContrastAroundLevelTest, WorkedValues) {
  struct Case {
    int level, amount, in, out;
  };
  // At -100 the whole distance to the level is removed, so 0 and 255 both end on 90. Positive
  // amounts push values away from the level.
  const Case cases[] = {
      {127, 50, 200, 236},  // 200 + 73 * 50 div 100
      {127, 50, 0, 0},      // clamped
      {127, -50, 100, 113}, // (100 - 127) * -50 div 100 = 13
      {127, 0, 42, 42},     {90, -100, 0, 90}, {90, -100, 255, 90}, {200, -100, 17, 200},
  };
  for (const auto& c : cases) {
    Bitmap b = Uniform(2, 2, RGB(c.in, c.in, c.in));
    ContrastAroundLevel(b, c.level, c.amount);
    EXPECT_EQ(At(b, 1, 1), (Bgr{c.out, c.out, c.out})) << c.level << " " << c.amount << " " << c.in;
  }
}

TEST_F(ToneTest, SaturationMinus100GivesTheGreyAndZeroChangesNothing) {
  const Bitmap noise = Noise(9, 7, 3);
  Bitmap grey(noise);
  AdjustSaturation(ctx, grey, -100);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const Bgr p = At(noise, x, y);
      // The grey is the plain mean of the channels with its fraction dropped, not a weighted
      // luminance.
      const int g = (p.r + p.g + p.b) / 3;
      ASSERT_EQ(At(grey, x, y), (Bgr{g, g, g})) << x << "," << y;
    }
  Bitmap same(noise);
  AdjustSaturation(ctx, same, 0);
  EXPECT_TRUE(same.SamePixels(noise));
  // In a grey pixel no channel differs from the mean, so there is nothing for even the full amount
  // to scale.
  Bitmap greyAgain(grey);
  AdjustSaturation(ctx, greyAgain, 100);
  EXPECT_TRUE(greyAgain.SamePixels(grey));
}

TEST_F(ToneTest, SaturationWorkedValue) {
  // Each channel's distance from the grey is scaled: at 50 red gains 100 * 50 / 100 and blue falls
  // to -50, clamped to 0. At -30 both move 30 towards 100.
  Bitmap b = Uniform(1, 1, RGB(200, 100, 0));  // grey 100
  AdjustSaturation(ctx, b, 50);
  EXPECT_EQ(At(b, 0, 0), (Bgr{0, 100, 250}));
  b.Fill(RGB(200, 100, 0));
  AdjustSaturation(ctx, b, -30);
  EXPECT_EQ(At(b, 0, 0), (Bgr{30, 100, 170}));
}

// The rows are worked in slices after their polls; a cancel still leaves exactly the rows
// before it changed, in the first slice and in a later one.
TEST_F(ToneTest, SaturationStopsOnCancelWithTheRowsDoneSoFar) {
  struct Case {
    int width, height, cancelAtPoll;
  };
  for (const Case c : {Case{6, 5, 2}, Case{300, 300, 150}}) {
    SCOPED_TRACE(c.height);
    const Bitmap noise = Noise(c.width, c.height, 4);
    Bitmap full(noise);
    // The previous case left a cancel behind; without this reset the reference picture would be
    // cut short too.
    host.application.cancelAtPoll = -1;
    host.form2.CancelRequested = false;
    AdjustSaturation(ctx, full, 60);

    host.application.polls = 0;
    host.application.cancelAtPoll = c.cancelAtPoll;
    Bitmap part(noise);
    AdjustSaturation(ctx, part, 60);
    EXPECT_EQ(host.application.polls, c.cancelAtPoll);
    for (int y = 0; y < c.height; ++y) {
      // There is one poll for each row, and the row whose poll brings the cancel is still
      // finished: with cancelAtPoll 2, rows 0 and 1 are changed and row 2 is not.
      const Bitmap& expected = y < c.cancelAtPoll ? full : noise;
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(At(part, x, y), At(expected, x, y)) << x << "," << y;
    }
  }
}

TEST_F(ToneTest, SaturationInThePreviewPollsNoMessagesButSeesTheCancel) {
  host.form4.visible = true;
  // The request stands before the call, yet row 0 is still worked, so the flag takes effect after
  // a row and not ahead of it.
  host.form2.CancelRequested = true;
  const Bitmap noise = Noise(4, 3, 5);
  Bitmap b(noise);
  AdjustSaturation(ctx, b, 60);
  EXPECT_EQ(host.application.polls, 0);
  Bitmap firstRow(noise);
  host.form2.CancelRequested = false;
  AdjustSaturation(ctx, firstRow, 60);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(At(b, x, 0), At(firstRow, x, 0));
    EXPECT_EQ(At(b, x, 1), At(noise, x, 1));
  }
}

// Colour averages and everyday amounts, then averages and amounts whose products need 64 bits
// (the formula is worked out in 32 bits only where nothing can overflow there), one of them
// just inside that range.
TEST_F(ToneTest, EnhanceContrastMatchesRecountingEveryWindow) {
  struct Case {
    std::int64_t average[3];  // blue, green, red
    std::initializer_list<int> amounts;
  };
  // 4294967396 is 2^32 + 100 and -4294967196 is 100 - 2^32. Cut to 32 bits, both would become an
  // ordinary average of 100 and give a plausible but different picture.
  const Case cases[] = {{{30, 160, 90}, {25, 100, 200, -40}},
                        {{-65536, 65536, 255}, {16384, -16384}},
                        {{30, 4294967396, 90}, {25, -300}},
                        {{-4294967196, 160, 90}, {25}},
                        {{30, 160, 90}, {16385, -16777216}}};
  // Sizes below 9 matter: the shifted copies in the padded picture then no longer meet. At width
  // 5, padded columns 5 to 8 stay white and enter the windows of the first columns.
  const Bitmap inputs[] = {Noise(31, 23, 6), Noise(5, 40, 7), Noise(2, 2, 8), Noise(40, 5, 11),
                           PhotoCrop("building.jpg", 200, 150, 64, 48)};
  for (const Case& c : cases) {
    host.form1.AverageBlue = c.average[0];
    host.form1.AverageGreen = c.average[1];
    host.form1.AverageRed = c.average[2];
    for (const Bitmap& in : inputs)
      for (const int amount : c.amounts) {
        Bitmap expected(in), actual(in);
        EnhanceContrastByRecounting(c.average, expected, amount);
        EnhanceContrast(ctx, actual, amount);
        EXPECT_TRUE(actual.SamePixels(expected))
            << in.Width() << "x" << in.Height() << " amount " << amount << " average " << c.average[1];
      }
  }
}

TEST_F(ToneTest, EnhanceContrastKeepsLastRowAndColumnAndThinPictures) {
  const Bitmap noise = Noise(17, 13, 9);
  Bitmap b(noise);
  EnhanceContrast(ctx, b, 150);
  for (int x = 0; x < 17; ++x) EXPECT_EQ(At(b, x, 12), At(noise, x, 12));
  for (int y = 0; y < 13; ++y) EXPECT_EQ(At(b, 16, y), At(noise, 16, y));
  Bitmap zero(noise);
  EnhanceContrast(ctx, zero, 0);
  EXPECT_TRUE(zero.SamePixels(noise));
  for (const auto& [w, h] : {std::pair{1, 20}, std::pair{20, 1}, std::pair{1, 1}}) {
    const Bitmap thin = Noise(w, h, 10);
    Bitmap t(thin);
    EnhanceContrast(ctx, t, 100);
    EXPECT_TRUE(t.SamePixels(thin)) << w << "x" << h;
  }
}

TEST_F(ToneTest, EnhanceContrastOnTheAverageColourDarkensOnlyNearTheWhiteMargins) {
  // The stored averages are the start values 116, 149, 69.
  const int w = 20, h = 20;
  const Bitmap flat = Uniform(w, h, RGB(116, 149, 69));
  Bitmap b(flat);
  EnhanceContrast(ctx, b, 100);
  // Worked by hand: the corner's window holds 36 picture and 45 white cells, (16, 16)'s 64 and 17.
  EXPECT_EQ(At(b, 18, 18), (Bgr{0, 110, 64}));
  // In red the 80 neighbours sum to 63 * 116 + 17 * 255 = 11643, mean 145; (116 + 2 * 145) / 3 =
  // 135, and 116 + (116 - 135) = 97.
  EXPECT_EQ(At(b, 16, 16).r, 97);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A window reaches four cells on, so from 16 to 18 it touches the white margin, which begins
      // at padded index 29: 16 + 13 = 29. Index 19 is the last row or column, which is not
      // processed.
      const bool nearMargin = (y >= h - 4 && y <= h - 2 && x <= w - 2) || (x >= w - 4 && x <= w - 2 && y <= h - 2);
      const Bgr p = At(b, x, y);
      if (nearMargin)
        EXPECT_TRUE(p.r < 116 && p.g < 149 && p.b < 69) << x << "," << y;
      else
        EXPECT_EQ(p, (Bgr{69, 149, 116})) << x << "," << y;
    }
}

TEST_F(ToneTest, EnhanceContrastPollsEvery25RowsOnlyWhileRunning) {
  Bitmap b = Noise(3, 71, 11);
  EnhanceContrast(ctx, b, 10);
  EXPECT_EQ(host.application.polls, 0);
  host.form1.Running = true;
  EnhanceContrast(ctx, b, 10);
  EXPECT_EQ(host.application.polls, 2);  // after rows 20 and 45; the last row, 70, is not processed
}

namespace {

// LocalContrastBlocks on a uniform picture of 200 with strength 100 (contrast 50), worked by
// hand block by block. Pass 1 leaves 218 in the first block column (level 163) and 209 in
// the second (level 181).
int BlocksAfterPass1(int x, int y) {
  // The levels equal the mean of the block's own average and the level to its left, with 127
  // before the first block: (127 + 200) / 2 = 163, then (163 + 200) / 2 = 181. Half of 200 - 163
  // is 18, half of 200 - 181 is 9. From 20 on, the incomplete third block is left alone.
  if (x >= 20 || y >= 20) return 200;
  return x < 10 ? 218 : 209;
}

}  // namespace

TEST_F(ToneTest, LocalContrastBlocksCovers24And25PixelPictures) {
  {
    Bitmap b = Uniform(24, 24, RGB(200, 200, 200));
    LocalContrastBlocks(ctx, b, 100);
    // Pass 2 has one block, (5, 5)-(15, 15), of level 170.
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        int v = BlocksAfterPass1(x, y);
        // The block's mean is 213, half of it being 218 and half 209, so its level is (127 + 213)
        // / 2 = 170. The values become 218 + 24 = 242 and 209 + 19 = 228.
        if (x >= 5 && x < 15 && y >= 5 && y < 15) v = x < 10 ? 242 : 228;
        ASSERT_EQ(At(b, x, y), (Bgr{v, v, v})) << x << "," << y;
      }
  }
  {
    Bitmap b = Uniform(25, 25, RGB(200, 200, 200));
    LocalContrastBlocks(ctx, b, 100);
    // Pass 2: 2 x 2 blocks covering 5..24, levels 170 and 187 in the first block row, 166 and
    // 184 in the second.
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 25; ++x) {
        const int before = BlocksAfterPass1(x, y);
        int v = before;
        // The second pass is offset by five pixels, so its blocks straddle those of the first and
        // hold up to three different values. The lower left one averages 206, hence level (127 +
        // 206) / 2 = 166, and 218, 209 and 200 gain 26, 21 and 17.
        if (x >= 5 && y >= 5) {
          const bool right = x >= 15, lower = y >= 15;
          if (!lower && !right) v = before == 218 ? 242 : 228;
          if (!lower && right) v = before == 209 ? 220 : 206;
          if (lower && !right) v = before == 218 ? 244 : (before == 209 ? 230 : 217);
          if (lower && right) v = before == 209 ? 221 : 208;
        }
        ASSERT_EQ(At(b, x, y), (Bgr{v, v, v})) << x << "," << y;
      }
  }
}

TEST_F(ToneTest, LocalContrastBlocksClipsBlocksOfSmallPictures) {
  // These pictures are too small for a full 10 x 10 block, yet one clipped block is still worked
  // at the origin. The second pass starts at (5, 5) and cannot alter the pixel checked.
  for (const auto& [w, h] : {std::pair{5, 5}, std::pair{1, 30}, std::pair{30, 1}, std::pair{8, 13}}) {
    Bitmap b = Uniform(w, h, RGB(200, 200, 200));
    LocalContrastBlocks(ctx, b, 100);
    // Each first block has the level 163 of its own pixels' mean.
    EXPECT_EQ(At(b, 0, 0), (Bgr{218, 218, 218})) << w << "x" << h;
  }
}

TEST_F(ToneTest, LocalContrastBlocksReportsOnlyWithStrength20) {
  host.form1.Running = true;
  Bitmap b = Noise(40, 40, 12);
  LocalContrastBlocks(ctx, b, 20);
  // Pass 1: (i, 3, 1, 2) for i = 0..3; pass 2: (i, 2, 2, 2) for i = 0, 1, then the end.
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{0, 16, 33, 50, 50, 75}));
  EXPECT_EQ(host.form1.progressBegins, 1);
  EXPECT_EQ(host.form1.progressEnds, 1);
  EXPECT_EQ(host.application.polls, 4 + 3);

  // The recorded positions pile up across calls, so they are cleared before checking that strength
  // 50 adds none.
  host.form1.progressPositions.clear();
  LocalContrastBlocks(ctx, b, 50);
  EXPECT_TRUE(host.form1.progressPositions.empty());

  // Running is still set here: the visible preview alone is enough to silence both the progress
  // reports and the polls.
  host.form4.visible = true;
  host.application.polls = 0;
  LocalContrastBlocks(ctx, b, 20);
  EXPECT_TRUE(host.form1.progressPositions.empty());
  EXPECT_EQ(host.application.polls, 0);
}

TEST_F(ToneTest, LocalContrastBlocksStopsOnCancelKeepingTheBlocksDone) {
  const Bitmap noise = Noise(40, 40, 13);
  Bitmap full(noise);
  host.application.cancelAtPoll = 2;  // after pass 1's second block row
  LocalContrastBlocks(ctx, full, 60);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (y >= 20) {
        ASSERT_EQ(At(full, x, y), At(noise, x, y)) << x << "," << y;
      }
  EXPECT_FALSE(full.SamePixels(noise));

  // In the preview the first pass never looks at the request; the second stops after its
  // first block. The reference stops at the poll that follows pass 1.
  host.form2.CancelRequested = true;
  host.form4.visible = true;
  Bitmap preview(noise);
  LocalContrastBlocks(ctx, preview, 60);

  // The request must be withdrawn and the count restarted, or this run would begin already
  // cancelled and its fourth poll would not be counted as 4. Four block rows make up the first
  // pass on 40 pixels, so poll 4 is its last.
  host.form2.CancelRequested = false;
  host.form4.visible = false;
  host.application.polls = 0;
  host.application.cancelAtPoll = 4;
  Bitmap pass1Only(noise);
  LocalContrastBlocks(ctx, pass1Only, 60);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // Outside this block the two pictures must agree; the final check then demands a difference,
      // which can only lie inside it.
      const bool firstBlock = x >= 5 && x < 15 && y >= 5 && y < 15;
      if (!firstBlock) {
        ASSERT_EQ(At(preview, x, y), At(pass1Only, x, y)) << x << "," << y;
      }
    }
  EXPECT_FALSE(preview.SamePixels(pass1Only));
}

TEST_F(ToneTest, AverageColourOfOneColourAndOfTwoPixels) {
  // Start values that differ from the expected ones, two of them outside 0 to 255, show that the
  // fields are replaced and not added to.
  host.form1.AverageRed = -5;
  host.form1.AverageGreen = 1000;
  host.form1.AverageBlue = 7;
  ComputeAverageColor(ctx, Uniform(13, 9, RGB(201, 3, 88)));
  EXPECT_EQ(host.form1.AverageRed, 201);
  EXPECT_EQ(host.form1.AverageGreen, 3);
  EXPECT_EQ(host.form1.AverageBlue, 88);

  Bitmap two(2, 1);
  two.canvas().SetPixel(0, 0, RGB(0, 0, 0));
  two.canvas().SetPixel(1, 0, RGB(255, 3, 1));
  ComputeAverageColor(ctx, two);
  // The means lose their fractions: 255 / 2 gives 127, 3 / 2 gives 1 and 1 / 2 gives 0.
  EXPECT_EQ(host.form1.AverageRed, 127);
  EXPECT_EQ(host.form1.AverageGreen, 1);
  EXPECT_EQ(host.form1.AverageBlue, 0);
}

TEST_F(ToneTest, AverageColourOfAnEmptyPictureLeavesTheFields) {
  // With no pixels there is no mean to form, so the start values must survive.
  ComputeAverageColor(ctx, Bitmap());
  EXPECT_EQ(host.form1.AverageRed, 116);
  EXPECT_EQ(host.form1.AverageGreen, 149);
  EXPECT_EQ(host.form1.AverageBlue, 69);
}

TEST(VivifyColorsTest, WorkedValues) {
  struct Case {
    TColor in, out;
  };
  // Black and white are fixed points. Grey 128 has luminance 120 on the scale of 240; raised to
  // 124 it comes back as 124 * 255 / 240 = 131.75, rounded to 132.
  const Case cases[] = {
      {RGB(128, 128, 128), RGB(132, 132, 132)},
      {RGB(0, 0, 0), RGB(0, 0, 0)},
      {RGB(255, 255, 255), RGB(255, 255, 255)},
      {RGB(255, 0, 0), RGB(255, 10, 9)},  // saturation 240 stays capped, luminance 120 -> 124
  };
  for (const auto& c : cases) {
    const Bitmap src = Uniform(2, 2, c.in);
    Bitmap dst(2, 2);
    VivifyColors(src, dst);
    EXPECT_EQ(dst.canvas().Pixel(1, 1), c.out) << std::hex << c.in;
  }
}

TEST(VivifyColorsTest, InPlaceEqualsSeparateTargetAndSmallTargetsGrow) {
  const Bitmap photo = PhotoCrop("coffee.png", 100, 100, 40, 30);
  Bitmap separate(40, 30);
  VivifyColors(photo, separate);
  Bitmap inPlace(photo);
  // Source and target are the same object here, so a pixel must be read in full before it is
  // written.
  VivifyColors(inPlace, inPlace);
  EXPECT_TRUE(inPlace.SamePixels(separate));
  EXPECT_FALSE(inPlace.SamePixels(photo));
  // The target is too narrow but taller than needed: only the width grows, and the surplus height
  // is kept.
  Bitmap small(10, 50);
  VivifyColors(photo, small);
  EXPECT_EQ(small.Width(), 40);
  EXPECT_EQ(small.Height(), 50);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(At(small, x, y), At(separate, x, y));
}
