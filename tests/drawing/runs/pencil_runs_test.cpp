#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "drawing/runs/effect_runs.h"
#include "drawing/runs/effect_table.h"
#include "effects/effect_runtime.h"
#include "effects/headless_host.h"
#include "gfx/random.h"
#include "support/test_pictures.h"

using namespace limnara;

namespace {

constexpr int kPencilSketch1 = EffectNumber(TEffectKind::PencilSketch1);
constexpr int kPenInkSketch1 = EffectNumber(TEffectKind::PenInkSketch1);
constexpr int kOilPastelSketch = EffectNumber(TEffectKind::OilPastelSketch);

Bitmap PhotoCrop(int x, int y, int w, int h) { return test::PhotoCrop("coffee.png", x, y, w, h); }

bool Uniform(const Bitmap& b) {
  const TColor first = b.canvas().Pixel(0, 0);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.canvas().Pixel(x, y) != first) return false;
  return true;
}

// Effects 0 and 3 seed the generator themselves; 1, 2 and 16 continue the running sequence.
bool SeedsItself(int effect) { return effect == kPencilSketch1 || effect == kPenInkSketch1; }

class PencilRunsTest : public ::testing::TestWithParam<int> {
 protected:
  HeadlessHost host;
  EffectContext& ctx = host.Context();
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);

  void Prepare(int effect) {
    host.form1.source = crop;
    host.form1.result = Bitmap(64, 48);  // a previous result of another size
    host.form4.EffectIndex = effect;
    host.form4.SetSlots(ParamDefaults(effect));
    host.form2.CancelRequested = false;
  }

  Bitmap FullRun(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    RandSeed = seedBefore;
    EXPECT_TRUE(RunEffectWrapper(ctx, effect));
    EXPECT_FALSE(host.form1.Running);
    EXPECT_FALSE(host.form1.displayRunning);
    EXPECT_FALSE(host.form2.CancelRequested);
    EXPECT_TRUE(host.form1.source.SamePixels(crop)) << "the source changed";
    return host.form1.result;
  }

  Bitmap Preview(int effect, std::uint32_t seedBefore) {
    Prepare(effect);
    host.form4.visible = true;
    Bitmap c(crop), pr(crop.Width(), crop.Height());
    RandSeed = seedBefore;
    EXPECT_TRUE(RunPreviewRow(ctx, effect, c, pr));
    host.form4.visible = false;
    return pr;
  }
};

}  // namespace

TEST_P(PencilRunsTest, FullRunOnAPhotoRepeats) {
  const int effect = GetParam();
  const Bitmap first = FullRun(effect, 1);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(Uniform(first));
  const Bitmap again = FullRun(effect, SeedsItself(effect) ? 424242 : 1);
  EXPECT_TRUE(again.SamePixels(first));
}

TEST_P(PencilRunsTest, PreviewRowOnAPhotoRepeats) {
  const int effect = GetParam();
  const Bitmap first = Preview(effect, 3);
  EXPECT_EQ(first.Width(), 120);
  EXPECT_EQ(first.Height(), 90);
  EXPECT_FALSE(Uniform(first));
  const Bitmap again = Preview(effect, SeedsItself(effect) ? 99 : 3);
  EXPECT_TRUE(again.SamePixels(first));
}

TEST_P(PencilRunsTest, LivePreviewShowsTheEffect) {
  const int effect = GetParam();
  Prepare(effect);
  host.form1.source = PhotoCrop(100, 50, 300, 250);
  host.form4.visible = true;
  ComputePreview(ctx);
  EXPECT_EQ(host.form4.PreviewResult.Width(), 200);
  EXPECT_EQ(host.form4.Image2().Width(), 200);
  EXPECT_FALSE(Uniform(host.form4.PreviewResult));
  EXPECT_EQ(host.form4.PreviewEffect, 0);
}

INSTANTIATE_TEST_SUITE_P(Effects, PencilRunsTest, ::testing::Values(0, 1, 2, 3, 16));

TEST(PencilRunsOwnership, OwnsTheFiveEffects) {
  for (int effect : {0, 1, 2, 3, 16}) EXPECT_TRUE(EffectAvailable(effect)) << effect;
}

TEST(PencilSketchRunTest, TheTurnedSketchEndsSoftenedAtTheSourceSize) {
  HeadlessHost host;
  const Bitmap crop = PhotoCrop(240, 150, 120, 90);
  host.form1.source = crop;
  host.form4.SetSlots(ParamDefaults(kPencilSketch1));
  host.form1.Running = false;
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kPencilSketch1));
  // Pass 1 opens the display, the wrapper's 95 of pass 3 shows 98 % before the end.
  EXPECT_EQ(host.form1.progressBegins, 1);
  ASSERT_FALSE(host.form1.progressPositions.empty());
  EXPECT_EQ(host.form1.progressPositions.back(), 98);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_TRUE(host.application.messages.empty());
  EXPECT_EQ(host.form1.result.Width(), 120);
  EXPECT_EQ(host.form1.result.Height(), 90);
}

TEST(PencilSketchRunTest, AFailureEndsAsACancelledRunWithTheMemoryMessage) {
  HeadlessHost host;
  host.form1.source = PhotoCrop(240, 150, 60, 40);
  host.form4.SetSlots(ParamDefaults(kPencilSketch1));
  host.form1.finalizeHook = [](EffectContext&) { throw std::bad_alloc(); };
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kPencilSketch1));
  ASSERT_EQ(host.application.messages.size(), 1u);
  EXPECT_EQ(host.application.messages[0], kNotEnoughMemory);
  EXPECT_FALSE(host.form1.Running);
  EXPECT_FALSE(host.form1.displayRunning);
  EXPECT_TRUE(host.form2.CancelRequested);
}

TEST(OilPastelRunTest, ASliderAboveItsPartnerDoesNotCancelTheFullRun) {
  HeadlessHost host;
  const Bitmap crop = PhotoCrop(240, 150, 80, 60);
  host.form1.source = crop;
  host.form1.result = crop;
  host.form4.SetSlots({120, 60, 20, 100, 200});
  ASSERT_TRUE(RunEffectWrapper(host.Context(), kOilPastelSketch));
  EXPECT_EQ(host.form4.Position(TrackBar::TB1), 60);
  EXPECT_FALSE(host.form2.CancelRequested);
  EXPECT_TRUE(host.form1.source.SamePixels(crop));
  EXPECT_EQ(host.form1.result.Width(), 80);
}
