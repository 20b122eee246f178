#include "effects/pen_ink_threshold.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "effects/colour_ink.h"
#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::UniformGrey;

namespace {

int Red(const Bitmap& b, int x, int y) { return b.ScanLine(y)[3 * x + 2]; }

bool BlackAndWhite(const Bitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const std::uint8_t* p = b.ScanLine(y) + 3 * x;
      if (p[0] != p[1] || p[1] != p[2] || (p[0] != 0 && p[0] != 255)) return false;
    }
  return true;
}

struct PenInkTest : test::HeadlessTest<> {
  void SetAverage(int grey) {
    host.form1.AverageRed = host.form1.AverageGreen = host.form1.AverageBlue = grey;
  }
  // TB1 detail, TB2 darken/lighten, TB5 simplification.
  void Sliders(int tb1, int tb2, int tb5) { host.form4.SetSlots({tb1, tb2, tb5, 0, 0}); }
};

}  // namespace

TEST(InkKernelTest, ResponseOfAFiveByFiveWindowByHand) {
  // All 100 except the centre c and the pixel two rows below it b:
  // 30 * 3c - 5 * 3b - (23 * 3 * 100).
  struct Case {
    int c, b, response;
  };
  for (const Case& k : {Case{100, 100, 600}, Case{0, 100, -8400}, Case{100, 0, 2100}, Case{255, 0, 16050}}) {
    Bitmap bmp = UniformGrey(5, 5, 100);
    bmp.canvas().SetPixel(2, 2, RGB(k.c, k.c, k.c));
    bmp.canvas().SetPixel(2, 4, RGB(k.b, k.b, k.b));
    InkKernelRows kernel(bmp);
    EXPECT_EQ(kernel.Row(2)[2], k.response) << k.c << " " << k.b;
  }
}

TEST_F(PenInkTest, AUniformPictureAtTheMeanTurnsWhiteAboveTheThreshold) {
  // Inside, the 9 x 9 window is all m: four times the neighbours' mean is 4m, so the pixel is
  // white when m > (5m + 192 - TB2) / 6. Near the right and bottom edges the white pad raises
  // the local mean, so the corner stays black.
  struct Case {
    int m, tb2;
    bool white;
  };
  for (const Case& k : {Case{100, 92, false}, Case{100, 93, true}, Case{60, 132, false}, Case{60, 133, true},
                        Case{150, 42, false}, Case{150, 43, true}}) {
    SetAverage(k.m);
    Sliders(40, k.tb2, 40);
    Bitmap bmp = UniformGrey(30, 24, k.m);
    PenInkThreshold(ctx, bmp);
    ASSERT_TRUE(BlackAndWhite(bmp));
    EXPECT_EQ(Red(bmp, 10, 10), k.white ? 255 : 0) << k.m << " " << k.tb2;
    EXPECT_EQ(Red(bmp, 0, 0), k.white ? 255 : 0) << "the top left repeats the picture";
    if (k.m <= 100) {
      EXPECT_EQ(Red(bmp, 29, 23), 0) << "the white pad darkens the corner";
    }
  }
}

TEST_F(PenInkTest, TheInkPassSparesTheTwoOutermostRowsAndColumns) {
  // Uniform 199 thresholds to white everywhere (TB2 255); the kernel's response on it is
  // 2 * 597 = 1194, inked where it is below 5 * TB1 - 75.
  struct Case {
    int tb1;
    bool inked;
  };
  for (const Case& k : {Case{15, false}, Case{253, false}, Case{254, true}, Case{255, true}}) {
    SetAverage(199);
    Sliders(k.tb1, 255, 40);
    Bitmap bmp = UniformGrey(12, 10, 199);
    PenInkThreshold(ctx, bmp);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x >= 2 && x <= 9 && y >= 2 && y <= 7;
        ASSERT_EQ(Red(bmp, x, y), inside && k.inked ? 0 : 255) << k.tb1 << " at " << x << ", " << y;
      }
  }
}

TEST_F(PenInkTest, ThresholdReportsPassOneAndStopsOnCancel) {
  SetAverage(128);
  Sliders(40, 160, 40);
  host.form1.Running = true;
  Bitmap bmp = PhotoCrop(200, 100, 60, 121);
  const Bitmap before(bmp);
  PenInkThreshold(ctx, bmp);
  // Padded rows 5..125 against a total of 120: r = 25, 50, 75, 100 and 125 are reported, and
  // 125 of 120 shows a little more than half the bar in the first of two passes.
  EXPECT_EQ(host.form1.progressBegins, 1);
  EXPECT_EQ(host.form1.progressPositions, (std::vector<int>{0, 10, 21, 31, 42, 52}));

  // The poll at row 50 - 5 cancels: rows after it keep their colours and no ink is laid.
  host.application.cancelAtPoll = host.application.polls + 1;
  Bitmap cut(before);
  PenInkThreshold(ctx, cut);
  EXPECT_TRUE(host.form2.CancelRequested);
  for (int y = 0; y <= 45; ++y) EXPECT_TRUE(Red(cut, 7, y) == 0 || Red(cut, 7, y) == 255);
  for (int y = 46; y < 121; ++y)
    ASSERT_EQ(std::vector<std::uint8_t>(cut.ScanLine(y), cut.ScanLine(y) + 180),
              std::vector<std::uint8_t>(before.ScanLine(y), before.ScanLine(y) + 180));
}

TEST_F(PenInkTest, ASingleDarkPixelInWhiteTurnsWhiteFromStrengthEleven) {
  // Its 7 x 7 pyramid sums 175 * 255 - 7 * 255 = 42840, which reaches 175 * (255 - TB5) for
  // TB5 >= 11; the white pixels around it sum far above 175 * TB5 and stay.
  for (int tb5 : {10, 11}) {
    Sliders(40, 160, tb5);
    Bitmap bmp = UniformGrey(15, 15, 255);
    bmp.canvas().SetPixel(7, 7, clBlack);
    Bitmap expected = UniformGrey(15, 15, 255);
    if (tb5 == 10) expected.canvas().SetPixel(7, 7, clBlack);
    PenInkCleanup(ctx, bmp);
    EXPECT_TRUE(bmp.SamePixels(expected)) << tb5;
  }
}

TEST_F(PenInkTest, ASingleWhitePixelInBlackTurnsBlackFromStrengthEleven) {
  // Only the centre is white: 7 * 255 = 1785 <= 175 * TB5 for TB5 >= 11. The black pixels at
  // the border see the white margin, at most 111 of 175, below 175 * (255 - TB5).
  for (int tb5 : {10, 11}) {
    Sliders(40, 160, tb5);
    Bitmap bmp = UniformGrey(15, 15, 0);
    bmp.canvas().SetPixel(7, 7, clWhite);
    Bitmap expected = UniformGrey(15, 15, 0);
    if (tb5 == 10) expected.canvas().SetPixel(7, 7, clWhite);
    PenInkCleanup(ctx, bmp);
    EXPECT_TRUE(bmp.SamePixels(expected)) << tb5;
  }
}

TEST_F(PenInkTest, CleanupUsesRedOnlyAndCopiesItIntoGreenAndBlue) {
  Sliders(40, 160, 40);
  Bitmap bmp = UniformGrey(9, 9, 255);
  bmp.canvas().SetPixel(2, 3, RGB(255, 0, 0));  // red 255: white to the clean-up
  bmp.canvas().SetPixel(6, 6, RGB(0, 255, 255));  // red 0: a black speck, removed
  PenInkCleanup(ctx, bmp);
  EXPECT_TRUE(bmp.SamePixels(UniformGrey(9, 9, 255)));
}

// The clean-up as written: the full 7 x 7 pyramid on a white-margined copy, sweep by sweep.
Bitmap CleanupByTheBook(Bitmap bmp, int tb5) {
  const int w = bmp.Width(), h = bmp.Height();
  for (int sweep = 0; sweep <= 10; ++sweep) {
    Bitmap pad(w + 6, h + 6);
    pad.canvas().Draw(3, 3, bmp);
    int changes = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        int sum = 0;
        for (int dy = -3; dy <= 3; ++dy)
          for (int dx = -3; dx <= 3; ++dx)
            sum += (7 - std::abs(dx) - std::abs(dy)) * Red(pad, x + 3 + dx, y + 3 + dy);
        std::uint8_t& red = bmp.ScanLine(y)[3 * x + 2];
        if (sum <= 175 * tb5 && red == 255) {
          red = 0;
          ++changes;
        } else if (sum >= 175 * (255 - tb5) && red == 0) {
          red = 255;
          ++changes;
        }
      }
    if (changes < 20) break;
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = bmp.ScanLine(y) + 3 * x;
      p[0] = p[1] = p[2];
    }
  return bmp;
}

TEST_F(PenInkTest, CleanupMatchesTheFullPyramidOnNoise) {
  for (int tb5 : {11, 60, 100}) {
    Sliders(40, 160, tb5);
    RandSeed = static_cast<std::uint32_t>(tb5);
    Bitmap bmp(37, 29);
    for (int y = 0; y < 29; ++y)
      for (int x = 0; x < 37; ++x) bmp.canvas().SetPixel(x, y, Random(3) ? clWhite : clBlack);
    const Bitmap expected = CleanupByTheBook(bmp, tb5);
    PenInkCleanup(ctx, bmp);
    EXPECT_TRUE(bmp.SamePixels(expected)) << tb5;
  }
}

TEST_F(PenInkTest, StrengthZeroOnlyEndsTheProgressDisplay) {
  Sliders(40, 160, 0);
  host.form1.Running = true;
  ReportProgress(ctx, 0, 100, 1, 2);
  Bitmap bmp = UniformGrey(9, 9, 255);
  bmp.canvas().SetPixel(4, 4, RGB(0, 10, 20));
  const Bitmap before(bmp);
  PenInkCleanup(ctx, bmp);
  EXPECT_TRUE(bmp.SamePixels(before));
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(PenInkTest, SweepsGoOnWhileTwentyOrMorePixelsChange) {
  // Isolated specks four pixels apart are all removed by the first sweep. With 20 of them a
  // second sweep runs (it changes nothing); with 19 the first is the last. One progress call
  // per sweep (row 0 of a picture under 50 rows) shows how many ran: sweep j shows
  // ((j * 101) / 10 + 100) / 2 percent.
  for (int specks : {19, 20}) {
    HeadlessHost h;
    h.form4.SetSlots({40, 160, 40, 0, 0});
    h.form1.Running = true;
    Bitmap bmp = UniformGrey(24, 20, 255);
    for (int i = 0; i < specks; ++i) bmp.canvas().SetPixel(2 + 4 * (i % 5), 2 + 4 * (i / 5), clBlack);
    PenInkCleanup(h.Context(), bmp);
    EXPECT_TRUE(bmp.SamePixels(UniformGrey(24, 20, 255)));
    const std::vector<int> expected = specks == 20 ? std::vector<int>{50, 50, 55} : std::vector<int>{50, 50};
    EXPECT_EQ(h.form1.progressPositions, expected) << specks;
  }
}

TEST_F(PenInkTest, AtMostElevenSweeps) {
  // Wide random noise at full strength keeps changing far more than 20 pixels a sweep. Sweep
  // j reports row 0 as (j * 40, 400): sweeps 0..9 show ((j * 101) / 10 + 100) / 2 percent and
  // the eleventh reaches the total, which closes the display before the last one does.
  host.form4.SetSlots({40, 160, 100, 0, 0});
  host.form1.Running = true;
  RandSeed = 7;
  Bitmap bmp(1000, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 1000; ++x) bmp.canvas().SetPixel(x, y, Random(2) ? clWhite : clBlack);
  PenInkCleanup(ctx, bmp);
  EXPECT_TRUE(BlackAndWhite(bmp));
  std::vector<int> expected{50};
  for (int j = 0; j <= 9; ++j) expected.push_back((j * 101 / 10 + 100) / 2);
  EXPECT_EQ(host.form1.progressPositions, expected);
  EXPECT_EQ(host.form1.progressEnds, 2);
}

TEST_F(PenInkTest, CancelDuringTheCleanupLeavesBlackAndWhite) {
  host.form4.SetSlots({40, 160, 100, 0, 0});
  host.form1.Running = true;
  host.application.cancelAtPoll = 2;
  RandSeed = 7;
  Bitmap bmp(40, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 40; ++x) bmp.canvas().SetPixel(x, y, Random(2) ? RGB(255, 9, 9) : RGB(0, 99, 99));
  PenInkCleanup(ctx, bmp);
  EXPECT_TRUE(host.form2.CancelRequested);
  EXPECT_TRUE(BlackAndWhite(bmp));
  EXPECT_FALSE(host.form1.displayRunning);
}

TEST_F(PenInkTest, TinyAndOneRowPictures) {
  SetAverage(128);
  Sliders(40, 160, 40);
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {1, 7}, {7, 1}, {4, 4}, {5, 5}, {30, 1}}) {
    Bitmap bmp = PhotoCrop(300, 200, w, h);
    PenInkThreshold(ctx, bmp);
    PenInkCleanup(ctx, bmp);
    EXPECT_EQ(bmp.Width(), w);
    EXPECT_EQ(bmp.Height(), h);
    EXPECT_TRUE(BlackAndWhite(bmp)) << w << " x " << h;
  }
}

TEST_F(PenInkTest, APhotoBecomesInkOnPaperAndRepeats) {
  SetAverage(120);
  Sliders(40, 160, 40);
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  Bitmap first(crop);
  RandSeed = 5;
  PenInkThreshold(ctx, first);
  PenInkCleanup(ctx, first);
  EXPECT_EQ(RandSeed, 5u) << "no random numbers";
  ASSERT_TRUE(BlackAndWhite(first));
  int black = 0;
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) black += Red(first, x, y) == 0;
  EXPECT_GT(black, 120 * 90 / 20);
  EXPECT_LT(black, 120 * 90 * 19 / 20);
  Bitmap again(crop);
  PenInkThreshold(ctx, again);
  PenInkCleanup(ctx, again);
  EXPECT_TRUE(again.SamePixels(first));
}
