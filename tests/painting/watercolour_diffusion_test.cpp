#include "painting/watercolour_diffusion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "effects/tone.h"
#include "gfx/colour.h"
#include "gfx/random.h"
#include "gfx/thread_pool.h"
#include "support/headless_fixture.h"
#include "support/test_pictures.h"

using namespace limnara;
using test::PhotoCrop;
using test::SeedAfter;
using test::Uniform;

namespace {

void SetPixel(Bitmap& b, int x, int y, int r, int g, int blue) {
  std::uint8_t* p = b.ScanLine(y) + x * 3;
  p[0] = static_cast<std::uint8_t>(blue);
  p[1] = static_cast<std::uint8_t>(g);
  p[2] = static_cast<std::uint8_t>(r);
}

class WatercolorDiffusionTest : public test::HeadlessTest<> {
 protected:
  void SetUp() override {
    host.form4.EffectIndex = 4;
    host.form4.SetSlots({90, 110, 25, 140, 50});
  }
  // Sliders in slot order TB1, TB2, TB5, TB3, TB4.
  Bitmap Run(const Bitmap& src, const std::array<int, 5>& slots, std::uint32_t seedBefore = 77) {
    host.form4.SetSlots(slots);
    host.form2.CancelRequested = false;
    RandSeed = seedBefore;
    Bitmap dst;
    WatercolorDiffusion(ctx, src, dst);
    return dst;
  }
};

TEST(SkipRandomDrawsTest, MatchesDrawingOneByOne) {
  for (const int n : {0, 1, 2, 3, 7, 1000, 65537}) {
    RandSeed = 0x12345678u;
    SkipRandomDraws(static_cast<std::uint64_t>(n));
    EXPECT_EQ(RandSeed, SeedAfter(0x12345678u, n)) << n;
  }
}

// A white source never gives the walk a neighbour to follow: only the brightness, colour,
// contrast and grain steps act, and white stays white up to the paper grain, which darkens
// where the texture lies above its mean. Every step starts a new walk (two draws) and tries
// eight neighbours; the grain makes six draws a pixel.
TEST_F(WatercolorDiffusionTest, WhiteSourceTakesOnlyThePaperGrain) {
  const int w = 1030, h = 3;
  const Bitmap dst = Run(Uniform(w, h, clWhite), {90, 0, 0, 140, 200}, 4242);
  ASSERT_EQ(dst.Width(), w);
  ASSERT_EQ(dst.Height(), h);
  const int mean = WatercolorTextureTable.Mean();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int t = WatercolorTextureTable.At(x % 1023, y % 767);
      const int expected = std::min(255 + (mean - t) * 200 / 255, 255);
      const std::uint8_t* p = dst.ScanLine(y) + x * 3;
      ASSERT_EQ(p[0], expected) << x << "," << y;
      ASSERT_EQ(p[1], expected);
      ASSERT_EQ(p[2], expected);
    }
  }
  // Column 1,023 takes the texture's column 0 again.
  EXPECT_EQ(dst.ScanLine(1)[1023 * 3], dst.ScanLine(1)[0]);
  EXPECT_EQ(RandSeed, SeedAfter(4242, 10 * (w * h + 1) + 6 * w * h));
  EXPECT_FALSE(host.form1.Running);
}

// Whatever draws from the generator while the walk polls the message loop takes its place in
// the one sequence: the walk goes on from the state the poll left, and the poll starts from
// the state the walk reached.
class DrawingApplication : public ApplicationServices {
 public:
  int polls = 0;
  void ProcessMessages() override {
    ++polls;
    Random(5);
  }
  void ShowMessage(const std::string&) override {}
};

TEST_F(WatercolorDiffusionTest, DrawsMadeWhileItPollsKeepTheirPlaceInTheSequence) {
  const int w = 1030, h = 3;
  DrawingApplication app;
  EffectContext drawing{host.form1, host.form4, host.form2, host.repository, app};
  host.form4.SetSlots({90, 0, 0, 140, 200});
  host.form2.CancelRequested = false;
  RandSeed = 4242;
  Bitmap dst;
  WatercolorDiffusion(drawing, Uniform(w, h, clWhite), dst);
  // One sweep polls 30 times; the run around it polls a few more.
  EXPECT_GT(app.polls, 30);
  EXPECT_EQ(RandSeed, SeedAfter(4242, 10 * (w * h + 1) + 6 * w * h + app.polls));
}

// On one colour nothing is smeared either: the picture is the colour pushed 12 % from its
// grey and then given the contrast step.
TEST_F(WatercolorDiffusionTest, UniformColourOnlyPassesTheFinalSteps) {
  const Bitmap dst = Run(Uniform(9, 8, RGB(200, 140, 90)), {90, 0, 2, 127, 0});
  Bitmap expected = Uniform(9, 8, RGB(206, 140, 84));
  EnhanceContrast(ctx, expected, 25);
  EXPECT_TRUE(dst.SamePixels(expected));
}

// On 3 x 3 pixels every walk starts at the centre. A neighbour 10 away (at most TB1 / 5 + 5)
// takes the centre's colour and the picture is then flat: nothing moves again.
TEST_F(WatercolorDiffusionTest, SmallDifferenceWritesOnlyTheNeighbour) {
  Bitmap src = Uniform(3, 3, RGB(100, 100, 100));
  SetPixel(src, 2, 2, 100, 100, 110);
  const Bitmap dst = Run(src, {90, 0, 0, 127, 0}, 99);
  Bitmap expected = Uniform(3, 3, RGB(100, 100, 100));
  EnhanceContrast(ctx, expected, 25);
  EXPECT_TRUE(dst.SamePixels(expected));
  EXPECT_EQ(RandSeed, SeedAfter(99, 10 * 10 + 6 * 9));
}

// With TB1 = 0 a difference of 12 (above TB1 / 5 + 5 = 5, at most TB1 + 15 = 15) mixes the
// centre and that neighbour half and half; the other neighbours lie too far to be smeared.
TEST_F(WatercolorDiffusionTest, LargerDifferenceWritesBothPixels) {
  Bitmap src = Uniform(3, 3, RGB(200, 200, 200));
  SetPixel(src, 1, 1, 100, 100, 100);
  SetPixel(src, 2, 2, 100, 100, 112);
  const Bitmap dst = Run(src, {0, 0, 0, 127, 0});
  Bitmap expected = Uniform(3, 3, RGB(200, 200, 200));
  SetPixel(expected, 1, 1, 100, 100, 106);
  SetPixel(expected, 2, 2, 100, 100, 106);
  EnhanceContrast(ctx, expected, 25);
  EXPECT_TRUE(dst.SamePixels(expected));
  // The last row and column keep the mixed colour exactly.
  EXPECT_EQ(dst.ScanLine(2)[6], 106);
  EXPECT_EQ(dst.ScanLine(2)[8], 100);
}

TEST_F(WatercolorDiffusionTest, OutlineLayerMakesTheRunRepeatWhateverCameBefore) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 120, 90);
  const Bitmap first = Run(src, {90, 110, 25, 140, 50}, 1);
  const Bitmap second = Run(src, {90, 110, 25, 140, 50}, 0xCAFEBABE);
  EXPECT_TRUE(first.SamePixels(second));
  EXPECT_FALSE(first.SamePixels(src));
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
}

TEST_F(WatercolorDiffusionTest, WithoutOutlineTheWalkFollowsTheProgramsSequence) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 120, 90);
  const Bitmap a = Run(src, {90, 10, 25, 140, 50}, 1);
  const Bitmap b = Run(src, {90, 10, 25, 140, 50}, 2);
  const Bitmap again = Run(src, {90, 10, 25, 140, 50}, 1);
  EXPECT_FALSE(a.SamePixels(b));
  EXPECT_TRUE(a.SamePixels(again));
}

TEST_F(WatercolorDiffusionTest, TinyPicturesKeepTheirSize) {
  for (const auto& [w, h] : std::initializer_list<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {2, 7}, {7, 1}, {3, 3}}) {
    for (const int edge : {0, 110}) {
      Bitmap src = Uniform(w, h, RGB(30, 120, 200));
      if (w > 1 && h > 1) SetPixel(src, w - 1, h - 1, 250, 10, 10);
      host.form1.Running = true;
      const Bitmap dst = Run(src, {90, edge, 25, 140, 50});
      EXPECT_EQ(dst.Width(), w);
      EXPECT_EQ(dst.Height(), h);
      EXPECT_FALSE(host.form1.Running) << w << "x" << h;
    }
  }
}

TEST_F(WatercolorDiffusionTest, CancelStopsTheSweepsAndKeepsTheBusyFlag) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 60, 40);
  host.form1.Running = true;
  host.application.cancelAtPoll = 3;
  const Bitmap dst = Run(src, {90, 0, 25, 140, 50});
  EXPECT_TRUE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_EQ(host.application.polls, 3);
  EXPECT_EQ(dst.Width(), 60);
}

// The outline's strokes are painted beside the walk: a cancel while they are searched, early in
// the walk or late in it ends the run alike with one thread and eight, the generator where the
// walk left it.
TEST_F(WatercolorDiffusionTest, CancelWithTheOutlineEndsAlikeOnAnyThreads) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 120, 90);
  host.form1.Running = true;
  Run(src, {90, 110, 6, 140, 50});
  const int polls = host.application.polls;
  for (const int cancelAt : {2, 40, polls - 5}) {
    Bitmap dst[2];
    std::uint32_t seed[2] = {0, 0};
    int pollsMade[2] = {0, 0};
    const int threads[2] = {1, 8};
    for (int t = 0; t < 2; ++t) {
      SetThreadCount(threads[t]);
      host.application.polls = 0;
      host.application.cancelAtPoll = cancelAt;
      host.form1.Running = true;
      dst[t] = Run(src, {90, 110, 6, 140, 50});
      seed[t] = RandSeed;
      EXPECT_TRUE(host.form1.Running) << cancelAt;
      pollsMade[t] = host.application.polls;
    }
    SetThreadCount(0);
    EXPECT_TRUE(dst[0].SamePixels(dst[1])) << cancelAt;
    EXPECT_EQ(seed[0], seed[1]) << cancelAt;
    EXPECT_EQ(pollsMade[0], pollsMade[1]) << cancelAt;
  }
}

// After the third sweep a full run shows its painting in the result pane, except on a picture
// of 200 pixels on a side, where the pane is only refreshed; the retouch brush shows nothing.
TEST_F(WatercolorDiffusionTest, ResultPaneShowsTheSweepsFromTheFourthOn) {
  struct Case {
    int w;
    bool retouch;
    bool drawn;
    int refreshes;
  };
  for (const Case& c : {Case{201, false, true, 1}, Case{200, false, false, 1}, Case{201, true, false, 0}}) {
    const Bitmap src = PhotoCrop("coffee.png", 0, 100, c.w, 20);
    host.form1.result = Uniform(c.w, 20, clBlack);
    host.form1.resultRefreshes = 0;
    host.form1.Running = true;
    host.form1.RetouchMode = c.retouch;
    Run(src, {90, 0, 3, 140, 50});
    EXPECT_EQ(host.form1.resultRefreshes, c.refreshes) << c.w;
    EXPECT_EQ(!host.form1.result.SamePixels(Uniform(c.w, 20, clBlack)), c.drawn) << c.w;
  }
  host.form1.RetouchMode = false;
}

// The sweeps as the rules state them, one draw after the other and every pixel read from the
// picture: the program's walk keeps its centre as a pointer, its carried colour in registers
// and its choice packed in words, and must land on the same bytes and the same generator state.
Bitmap ReferenceSweeps(const Bitmap& src, int tb1, int tb5) {
  Bitmap d = src;
  const int w = d.Width(), h = d.Height();
  auto at = [&](int x, int y) { return d.ScanLine(y) + x * 3; };
  int x = 0, y = 0, dx = 0, dy = 0, best = 10000;
  for (int i = 0; i <= tb5; ++i) {
    dx = -100;
    for (std::int64_t j = 0;; ++j) {
      if (best < tb1 && best > 3) {
        x += dx;
        y += dy;
      } else {
        x = Random(w - 2) + 1;
        y = Random(h - 2) + 1;
      }
      if (x < 1 || x > w - 2 || y < 1 || y > h - 2) {
        x = Random(w - 2) + 1;
        y = Random(h - 2) + 1;
      }
      std::uint8_t* p = at(x, y);
      int c[3] = {p[0], p[1], p[2]};
      if (j % (tb5 / 2 - tb1 / 2 + 210) == 0) {
        int hue = 0, luminance = 0, saturation = 0;
        ColorRGBToHLS(RGB(c[2], c[1], c[0]), hue, luminance, saturation);
        const TColor lifted = ColorHLSToRGB(hue, luminance, std::min(saturation * 102 / 100, 240));
        c[0] = GetBValue(lifted), c[1] = GetGValue(lifted), c[2] = GetRValue(lifted);
      }
      best = 500;
      dx = -100;
      for (const auto& [ox, oy] : {std::pair{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}) {
        const std::uint8_t* n = at(x + ox, y + oy);
        const int diff = std::abs(n[0] - p[0]) + std::abs(n[1] - p[1]) + std::abs(n[2] - p[2]);
        if (diff <= best - Random(3) && diff > 3) {
          best = diff;
          dx = ox;
          dy = oy;
        }
      }
      if (best <= tb1 + 15) {
        std::uint8_t* n = at(x + dx, y + dy);
        for (int k = 0; k < 3; ++k) {
          if (best > tb1 / 5 + 5) {
            c[k] = std::min((c[k] + n[k]) / 2 + static_cast<int>(j % 8) / 5, 255);
            p[k] = static_cast<std::uint8_t>(c[k]);
          }
          n[k] = static_cast<std::uint8_t>(c[k]);
        }
      }
      if (j + 1 > static_cast<std::int64_t>(w) * h) break;
    }
  }
  return d;
}

// The result pane holds the painting right after the last sweep. Without the outline layer
// the walk starts from the seed given; a picture wider than 101 pixels lets the jump of a
// hundred pixels to the left at a sweep's start land inside. Slider sets: few and many moves,
// two-pixel mixes rare and common.
TEST_F(WatercolorDiffusionTest, SweepsFollowTheWalkStepByStep) {
  const Bitmap src = PhotoCrop("building.jpg", 300, 250, 150, 40);
  for (const int tb1 : {90, 255, 30, 6}) {
    host.form1.result = Uniform(src.Width(), src.Height(), clBlack);
    host.form1.Running = true;  // a run that ends clears it
    Run(src, {tb1, 0, 4, 140, 50}, 4242);
    const std::uint32_t seedAfterRun = RandSeed;
    RandSeed = 4242;
    EXPECT_TRUE(host.form1.result.SamePixels(ReferenceSweeps(src, tb1, 4))) << tb1;
    // The grain's six draws a pixel follow the sweeps.
    EXPECT_EQ(seedAfterRun, SeedAfter(RandSeed, 6 * src.Width() * src.Height())) << tb1;
  }
}

TEST_F(WatercolorDiffusionTest, PreviewDrawsItsProgressLine) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 50, 40);
  host.form4.visible = true;
  host.form4.preview = Uniform(200, 200, clWhite);
  Run(src, {90, 0, 4, 140, 50});
  // Four sweeps after the first: 4 * (200 / 4) = 200, the whole width of rows 198 and 199.
  const std::uint8_t* line = host.form4.preview.ScanLine(199);
  EXPECT_EQ(RGB(line[2], line[1], line[0]), kPreviewProgressColor);
  EXPECT_EQ(RGB(line[199 * 3 + 2], line[199 * 3 + 1], line[199 * 3]), kPreviewProgressColor);
  EXPECT_GT(host.form4.previewRefreshes, 0);
}

// Allocation failures reach the routine through any of its steps; here the message loop
// throws one at a chosen poll.
class FailingApplication : public ApplicationServices {
 public:
  int failAtPoll = 1;
  int polls = 0;
  std::vector<std::string> messages;
  void ProcessMessages() override {
    if (++polls == failAtPoll) throw std::bad_alloc();
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

class PaneWatcher : public HeadlessMainWindow {
 public:
  using HeadlessMainWindow::HeadlessMainWindow;
  std::vector<bool> visibility;
  void SetImage2Visible(bool visible) override { visibility.push_back(visible); }
};

TEST_F(WatercolorDiffusionTest, RunningOutOfMemoryEndsTheRunAsCancelled) {
  const Bitmap src = PhotoCrop("coffee.png", 230, 130, 60, 40);
  // The first poll comes during the outline layer; three before the last, the last sweep is
  // under way.
  host.form1.Running = true;
  Run(src, {90, 110, 25, 140, 50});
  const int lastSweep = host.application.polls - 3;
  for (const int failAt : {1, lastSweep}) {
    PaneWatcher form1(host);
    form1.watercolorTexture = host.form1.watercolorTexture;
    FailingApplication app;
    app.failAtPoll = failAt;
    EffectContext failing{form1, host.form4, host.form2, host.repository, app};
    host.form4.SetSlots({90, 110, 25, 140, 50});
    host.form2.CancelRequested = false;
    form1.Running = true;
    Bitmap dst;
    WatercolorDiffusion(failing, src, dst);
    ASSERT_EQ(app.messages.size(), 1u) << failAt;
    EXPECT_EQ(app.messages[0], kNotEnoughMemory);
    EXPECT_EQ(form1.visibility, std::vector<bool>{true});
    EXPECT_FALSE(form1.displayRunning);
    EXPECT_TRUE(host.form2.CancelRequested);
    if (failAt == lastSweep) {
      EXPECT_EQ(dst.Width(), 60);
      EXPECT_EQ(dst.Height(), 40);
    }
  }
}

}  // namespace
