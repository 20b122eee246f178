#include "effects/oil_pastel.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "effects/headless_host.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::DrawsBetween;
using test::PhotoCrop;
using test::Uniform;

namespace {

constexpr TColor kCream = RGB(255, 255, 240);

struct OilPastelTest : test::HeadlessTest<> {
  void SetUp() override { host.form4.SetSlots({0, 200, 20, 100, 200}); }
  // Draws made by one call on src, with dst passed at the given size.
  std::int64_t Draws(const Bitmap& source, int dstW, int dstH, Bitmap* result = nullptr) {
    Bitmap src(source), dst(dstW, dstH);
    RandSeed = 77;
    OilPastelStrokes(ctx, src, dst);
    if (result) *result = dst;
    return DrawsBetween(77, RandSeed);
  }
};

// FNV-1a over every pixel byte, row by row.
std::uint64_t PixelDigest(const Bitmap& b) {
  std::uint64_t h = 14695981039346656037ull;
  for (int y = 0; y < b.Height(); ++y) {
    const std::uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < b.Width() * b.BytesPerPixel(); ++i) h = (h ^ row[i]) * 1099511628211ull;
  }
  return h;
}

}  // namespace

TEST(OilPastelBudgetTest, WorkedValues) {
  EXPECT_EQ(OilPastelBudget(600, 400, 0, 200, 20), 1'600'000);   // 120000 * 20 / 3 * 2
  EXPECT_EQ(OilPastelBudget(599, 401, 10, 20, 7), 1'681'386);    // 240199 / 2 * 7 * 2
  EXPECT_EQ(OilPastelBudget(4000, 3000, 0, 255, 100), 400'000'000);
  EXPECT_EQ(OilPastelBudget(15000, 15000, 0, 50, 100), 5'000'000'000);  // capped
  EXPECT_EQ(OilPastelBudget(600, 400, 0, 200, 0), 0);
}

TEST_F(OilPastelTest, WithoutBudgetEachSizeGetsOneAttempt) {
  // TB5 = 0: every attempt shrinks the stamp by 10 % and builds a new one. From 26 (TB2 = 20)
  // the loop sees 26, 23, 20, 18, 16, 14, 12, 10, 9, 8, 7, 6, 5: 13 attempts of two point
  // draws (ColourTol 0 takes the first point) and one angle draw.
  host.form4.SetSlots({0, 20, 0, 100, 255});
  Bitmap dst;
  EXPECT_EQ(Draws(PhotoCrop(240, 150, 40, 30), 40, 30, &dst), 13 * 3);
  EXPECT_EQ(dst.Width(), 40);
  EXPECT_EQ(dst.Height(), 30);
}

TEST_F(OilPastelTest, EqualSmallestAndLargestStampStopsAfterOneSize) {
  // TB1 = TB2 = 50: size 56 only. Budget 1200 / 2 * 100 * 2 = 120000 gives 120000 / 3136 = 38
  // attempts; the 38th shrinks to 50 (< 55) after its new stamp's angle draw.
  host.form4.SetSlots({50, 50, 100, 100, 255});
  EXPECT_EQ(Draws(PhotoCrop(240, 150, 40, 30), 40, 30), 38 * 2 + 1);
  EXPECT_TRUE(host.form4.sliderMoves.empty());
  // The budget follows the size Dst was passed with: twice the pixels, twice the attempts.
  EXPECT_EQ(Draws(PhotoCrop(240, 150, 40, 30), 80, 30), 76 * 2 + 1);
}

TEST_F(OilPastelTest, ASmallestAboveTheLargestIsLoweredAndCancelsOnlyThePreview) {
  host.form4.SetSlots({100, 50, 20, 100, 200});
  host.form4.visible = true;
  Bitmap src = PhotoCrop(240, 150, 40, 30), dst(40, 30);
  OilPastelStrokes(ctx, src, dst);
  ASSERT_EQ(host.form4.sliderMoves.size(), 1u);
  EXPECT_EQ(host.form4.sliderMoves[0].first, TrackBar::TB1);
  EXPECT_EQ(host.form4.sliderMoves[0].second, 50);
  EXPECT_TRUE(host.form2.CancelRequested);
  // The first attempt saw the request: cream paper, no outline.
  EXPECT_TRUE(dst.SamePixels(Uniform(40, 30, kCream)));

  // A full run goes on with the lowered value.
  host.form4.visible = false;
  host.form2.CancelRequested = false;
  host.form4.SetSlots({100, 50, 20, 100, 200});
  host.form1.Running = true;
  Bitmap src2 = PhotoCrop(240, 150, 40, 30), dst2(40, 30);
  OilPastelStrokes(ctx, src2, dst2);
  EXPECT_FALSE(host.form2.CancelRequested);
  EXPECT_EQ(host.form4.Position(TrackBar::TB1), 50);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_FALSE(dst2.SamePixels(Uniform(40, 30, kCream)));
}

TEST_F(OilPastelTest, ACancelEndsTheDisplayAndLeavesTheStampsSoFar) {
  host.form1.Running = true;
  host.application.cancelAtPoll = 1;
  Bitmap src = PhotoCrop(240, 150, 40, 30), dst(40, 30);
  OilPastelStrokes(ctx, src, dst);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_GE(host.form1.progressEnds, 1);
  EXPECT_TRUE(dst.SamePixels(Uniform(40, 30, kCream)));
}

TEST_F(OilPastelTest, ACancelLaterLeavesTheStampsDrawnSoFar) {
  // Polled at every 500th attempt and at each size: the 30th poll comes after many kept stamps.
  host.form4.SetSlots({0, 60, 100, 100, 200});
  Bitmap results[2];
  for (const int threads : {1, 8}) {
    SetThreadCount(threads);
    host.form1.Running = true;
    host.form2.CancelRequested = false;
    host.application.polls = 0;
    host.application.cancelAtPoll = 30;
    Bitmap src = PhotoCrop("building.jpg", 150, 120, 120, 90);
    Bitmap& dst = results[threads == 1 ? 0 : 1];
    dst = Bitmap(120, 90);
    RandSeed = 4242;
    OilPastelStrokes(ctx, src, dst);
    SetThreadCount(0);
    EXPECT_FALSE(host.form1.Running);
    EXPECT_FALSE(dst.SamePixels(Uniform(120, 90, kCream))) << threads << " threads";
  }
  EXPECT_TRUE(results[0].SamePixels(results[1]));
  // The cancel came before the end.
  host.application.cancelAtPoll = -1;
  Bitmap src = PhotoCrop("building.jpg", 150, 120, 120, 90), whole(120, 90);
  RandSeed = 4242;
  OilPastelStrokes(ctx, src, whole);
  EXPECT_FALSE(whole.SamePixels(results[0]));
}

TEST_F(OilPastelTest, APictureWithNothingLeftToStampStillEnds) {
  // Every red within ColourTol (25) of the cream paper: no point is ever taken.
  host.form4.SetSlots({0, 200, 20, 100, 0});
  Bitmap dst;
  const std::int64_t draws = Draws(Uniform(40, 30, RGB(250, 250, 250)), 40, 30, &dst);
  EXPECT_GT(draws, 1000);
  EXPECT_LT(draws, 100'000'000);
  EXPECT_EQ(dst.Width(), 40);
  EXPECT_EQ(dst.Height(), 30);
}

TEST_F(OilPastelTest, TinyPicturesReadNothingPastTheirEdges) {
  const int sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 6}, {6, 1}, {2, 3}, {3, 3}};
  for (int tb4 : {255, 0}) {
    host.form4.SetSlots({0, 30, 100, 100, tb4});
    for (const auto& s : sizes) {
      Bitmap dst;
      Draws(PhotoCrop(240, 150, s[0], s[1]), s[0], s[1], &dst);
      EXPECT_EQ(dst.Width(), s[0]);
      EXPECT_EQ(dst.Height(), s[1]);
    }
  }
}

TEST_F(OilPastelTest, TheSameSeedGivesTheSameStamps) {
  const Bitmap crop = PhotoCrop(240, 150, 60, 45);
  Bitmap a, b, c;
  Draws(crop, 60, 45, &a);
  Draws(crop, 60, 45, &b);
  EXPECT_TRUE(a.SamePixels(b));
  Bitmap src(crop);
  c = Bitmap(60, 45);
  RandSeed = 78;
  OilPastelStrokes(ctx, src, c);
  EXPECT_FALSE(a.SamePixels(c));
  // The routine raised the contrast of what it was given.
  EXPECT_FALSE(src.SamePixels(crop));
}

TEST_F(OilPastelTest, StampsKeepTheirPixelsWithOneThreadOrEight) {
  // Stamps larger than the picture down to small ones that often meet; odd sides draw patch
  // pixels carried over from the attempt before at the top and left edges. The digests and
  // generator states are those of the program before its attempts were batched.
  struct Case {
    std::array<int, 5> sliders;
    int x, y, w, h;
    std::uint64_t digest;
    std::uint32_t seed;
  };
  const Case cases[] = {
      {{3, 40, 60, 100, 60}, 200, 100, 120, 90, 0x6ba5133fba6ed89full, 1164715422u},
      {{0, 200, 20, 100, 200}, 100, 60, 160, 110, 0x9b7296fe34a53e39ull, 348022668u},
      {{10, 60, 100, 30, 255}, 300, 200, 90, 140, 0x88c5174481be6cddull, 1857913803u},
      // Batches of many attempts, whose squares often meet a stamp kept earlier in the batch
      // or share a cell with one without meeting it.
      {{0, 60, 100, 100, 200}, 150, 120, 300, 200, 0xbcf79a0dbf069f64ull, 1824404811u},
  };
  for (const Case& c : cases) {
    for (const int threads : {1, 8}) {
      host.form4.SetSlots(c.sliders);
      SetThreadCount(threads);
      Bitmap src = PhotoCrop("building.jpg", c.x, c.y, c.w, c.h), dst(c.w, c.h);
      RandSeed = 4242;
      OilPastelStrokes(ctx, src, dst);
      SetThreadCount(0);
      EXPECT_EQ(PixelDigest(dst), c.digest) << c.sliders[1] << " with " << threads << " threads";
      EXPECT_EQ(RandSeed, c.seed) << c.sliders[1] << " with " << threads << " threads";
    }
  }
}

TEST_F(OilPastelTest, EightThreadsStampAsOneWhateverStateTheGeneratorStartsIn) {
  // With more than one thread the searches run ahead in batches and set the generator back
  // where a batch ends early, whatever state it started in, a state of 0 included.
  host.form4.SetSlots({0, 60, 100, 100, 200});
  for (const std::uint32_t start : {0u, 1u, 0xFFFFFFFFu}) {
    std::uint64_t digest[2] = {0, 0};
    std::uint32_t end[2] = {0, 0};
    for (const int threads : {1, 8}) {
      SetThreadCount(threads);
      Bitmap src = PhotoCrop("building.jpg", 150, 120, 200, 140), dst(200, 140);
      RandSeed = start;
      OilPastelStrokes(ctx, src, dst);
      SetThreadCount(0);
      digest[threads == 8] = PixelDigest(dst);
      end[threads == 8] = RandSeed;
    }
    EXPECT_EQ(digest[1], digest[0]) << "starting at " << start;
    EXPECT_EQ(end[1], end[0]) << "starting at " << start;
  }
}
